// fuzz_seeds: writes the seed corpus of every fuzz target (fuzz/corpus/<target>/) from the demo restaurant and the
// forms the tests use: what the POS simulator answers each reader and sends over the transport, the handheld's
// requests, the server's menu files, bill documents, kitchen datagrams, card replies, ini files and pictures.
//
//   build-fuzz/bin/fuzz_seeds fuzz/corpus
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "channel/Frame.h"
#include "common/Pack.h"
#include "common/Stream.h"
#include "fuzz/support/FuzzServer.h"
#include "kitchen/display/OrderDocument.h"
#include "kitchen/display/VduPacket.h"
#include "kitchen/display/VduScrambler.h"
#include "server/refdata/HallPictures.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/VQ7info.h"
#include "sim/cards/CardMessages.h"
#include "sim/cards/CardTable.h"
#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/SyncPayload.h"

namespace fs = std::filesystem;

namespace {

// Root of the corpus tree, set by main before any writer runs; every seed lands under
// g_root/<target>/<name>.
fs::path g_root;

// The target's folder is created on each call, so writers need no order among themselves, and an
// existing file of the same name is truncated, so running the tool again replaces seeds instead of
// growing them.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(g_root / target);
  std::ofstream(g_root / target / name, std::ios::binary | std::ios::trunc) << bytes;
}

// Byte vectors become strings, so they can be joined with text seeds and passed to Write.
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Packs the text with the same Pack whose output fuzz_unpack's UnPack reads, and hands back the
// packed bytes as a string.
std::string Packed(const std::string& text) {
  BufferStream plain(text.data(), text.size());
  MemoryStream packed;
  Pack(plain, packed);
  return packed.Text();
}

// The whole file as bytes; if the file cannot be opened, the stream fails and the result is empty.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One handheld table for a SYNC payload, always with two guests; lines are taken by value and
// moved in.
handheld::TSyncTable Table(const char* name, int32_t visit, int32_t order, std::vector<handheld::TSyncLine> lines,
                           bool billRequest = false) {
  handheld::TSyncTable t;
  t.name = name;
  t.visit = visit;
  t.order = order;
  t.guests = 2;
  t.billRequest = billRequest;
  t.lines = std::move(lines);
  return t;
}

// Three SYNC payloads: one table with the last flag false, three tables with it true, and one
// table with a non-ASCII name and a bill request. Table "2" claims two stored lines, both marked
// sent, plus a new third line; table "3" has state 2 and no lines. SessionSeeds uses entry 1 as
// the SYNC request, and EnvelopeAndMenuSeeds writes all three for fuzz_sync_request.
std::vector<std::string> SyncPayloads() {
  using handheld::TSyncLine;
  const std::vector<TSyncLine> lines = {TSyncLine::Dish(1001, 1, 1), TSyncLine::Modifier(5002, 1001, 1, 1, "no salt"),
                                        TSyncLine::Separator(3, 2), TSyncLine::Combo(1020, 2, 2),
                                        TSyncLine::Dish(1003, 2, 2), TSyncLine::Dish(1004, 1, 2, 2500)};
  std::vector<TSyncLine> stored = {TSyncLine::Dish(1001, 1, 1).Sent(), TSyncLine::Modifier(5002, 1001, 1, 1).Sent(),
                                   TSyncLine::Dish(1002, 2, 1)};
  handheld::TSyncTable second = Table("2", 2, 1, stored);
  second.storedLines = 2;
  second.lastUpdate = "123456789";
  handheld::TSyncTable asSent = Table("3", 3, 1, {});
  asSent.state = 2;
  return {handheld::BuildSyncPayload({Table("1", 1, 1, lines)}, "1", false),
          handheld::BuildSyncPayload({Table("1", 1, 1, lines), second, asSent}, "1", true),
          handheld::BuildSyncPayload({Table("Терраса 5", 1, 1, lines, true)}, "1", true)};
}

void SessionSeeds() {
  // terminate defaults to true and goes to TRequest::terminateData; only REGIS, REGISM, SYNC and
  // SYNCDR set it false.
  struct Sample {
    const char* command;
    const char* waiter;
    std::string data;
    bool terminate = true;
  };
  // The REGIS data is built with an explicit length of 4, so the zero byte and the byte after it
  // stay in the data; built from the literal alone, it would stop at the zero.
  const std::vector<Sample> samples = {
      {"REGIS", "w1", std::string("71\0\2", 4), false},
      {"REGISM", "w1", std::string("71\0\2", 4), false},
      {"RIGHTS", "", "1"},
      {"NEWORD", "1", "4;1;2;A|B|"},
      {"NWORD", "1", "5;1;1;"},
      {"NORDWP", "1", "6;1;1;"},
      {"OPENO", "1", "1;1"},
      {"PAYORD", "", "1;1;1;100;"},
      {"PAYORD", "", "1;1;1;200;2"},
      {"DFT2AC", "", "1;1;1"},
      {"CLSPLS", "", "1;1;1;1"},
      {"ADDPLS", "", "1;1;1;Zoe"},
      {"DELDSH", "", "1;1;1;1;1;1;2;1000"},
      {"DSHST", "", "1;1;1;1;2;2"},
      {"DSHTR", "", "1;1;2;1;1;1;7;1000"},
      {"CLSEV", "", "1;1"},
      {"SYNC", "1", SyncPayloads()[1], false},
      {"SYNCDR", "1", "", false},
      {"CARD", "", "1000::1"},
      {"LMNU32", "1", ""},
      {"LMN325", "1", ""},
      {"LMNU33", "1", "1"},
      {"LMNUBG", "1", ""},
      {"HLLST", "1", ""},
      {"HLPOS", "1", "0"},
      {"HLIMG", "1", "0.0"},
      {"HLIMGJ", "1", "0.1"},
      {"MSGS", "1", ""},
      {"MSGSND", "1", "new.wav"},
  };
  // Each request is followed by the end datagram. The file name is the bare command when the data
  // holds no ';', else the command, "_" and the data length, so the two PAYORD samples,
  // "1;1;1;100;" (10 bytes) and "1;1;1;200;2" (11 bytes), become PAYORD_10 and PAYORD_11 instead
  // of one overwriting the other.
  for (const Sample& s : samples) {
    handheld::TRequest r;
    r.command = s.command;
    r.waiter = s.waiter;
    r.data = s.data;
    r.terminateData = s.terminate;
    const std::vector<char> bytes = handheld::BuildRequest(r);
    std::vector<char> end = handheld::BuildEnd();
    Write("fuzz_session", std::string(s.command) + (s.data.find(';') == std::string::npos ? "" : "_" + std::to_string(s.data.size())),
          std::string(bytes.begin(), bytes.end()) + std::string(end.begin(), end.end()));
  }
  // Two requests on one connection, and a request in an old protocol.
  handheld::TRequest rights;
  rights.command = "RIGHTS";
  rights.data = "1";
  handheld::TRequest open;
  open.command = "OPENO";
  open.waiter = "1";
  open.data = "2;1";
  const std::vector<char> a = handheld::BuildRequest(rights), b = handheld::BuildRequest(open);
  // No end datagram follows either request, so the second one arrives on the same connection right
  // after the first.
  Write("fuzz_session", "two_requests", std::string(a.begin(), a.end()) + std::string(b.begin(), b.end()));
  // The RIGHTS request is reused with only its protocol number changed to 157.
  rights.protocolNo = 157;
  const std::vector<char> old = handheld::BuildRequest(rights);
  Write("fuzz_session", "old_protocol", std::string(old.begin(), old.end()));
}

// For each reader, orders are reset first, so every recording starts from the same restaurant.
// Every reply the simulator gives while the reader runs is recorded as that target's "demo" seed,
// and the fixed error reply is added as "error".
void ReaderSeeds() {
  const std::string errorReply =
      R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Error" VQ7ErrorN="17" ErrorText="Table is locked"/>)";
  const struct {
    const char* target;
    void (*read)();
  } readers[] = {{"fuzz_pos_reflists", fuzzserver::ReadReferenceLists},
                 {"fuzz_pos_orders", fuzzserver::ReadOrders},
                 {"fuzz_pos_halls", fuzzserver::ReadHalls},
                 {"fuzz_pos_prices", fuzzserver::ReadPrices}};
  fuzzserver::TCannedReplies& canned = fuzzserver::TCannedReplies::Instance();
  for (const auto& r : readers) {
    fuzzserver::ResetOrders();
    canned.StartRecording();
    r.read();
    Write(r.target, "demo", canned.StopRecording());
    Write(r.target, "error", errorReply);
  }
}

// Three simulator setups: versioned and packed, versioned and plain, and the old protocol packed.
// Each one records both calls; the seed's first byte, '\0' or '\1', is the byte fuzz_transport
// tests with bit 0, so the '\1' recordings get the "_call2" suffix.
void TransportSeeds() {
  const struct {
    const char* name;
    simpos::ProtocolMode protocol;
    bool pack;
  } servers[] = {{"versioned_packed", simpos::ProtocolMode::Versioned, true},
                 {"versioned_plain", simpos::ProtocolMode::Versioned, false},
                 {"old", simpos::ProtocolMode::Old, true}};
  for (const auto& s : servers) {
    simpos::SimOptions options;
    options.dataFile = T7_SOURCE_DIR "/data/demo/restaurant.xml";
    options.key = fuzzserver::kPosKey;
    options.protocol = s.protocol;
    options.pack = s.pack;
    options.baseRandseed = 4242;
    simpos::PosSimulator sim(options);
    // The simulator runs only while both calls of this setup are recorded.
    sim.Start();
    fuzzserver::TRawPos& raw = fuzzserver::TRawPos::Instance();
    const std::string address = raw.Address();
    for (const char kind : {'\0', '\1'}) {
      const std::string bytes = raw.Record(sim, [&] { fuzzserver::CallTransport(kind == '\1', address); });
      Write("fuzz_transport", std::string(s.name) + (kind == '\1' ? "_call2" : "_call"), std::string(1, kind) + bytes);
    }
    sim.Stop();
  }
}

// The leading zero byte picks code page entry 0 in fuzz_card_reply (0 % 4 = 0, CP1251), the same
// code page these replies are built with.
void CardSeeds() {
  const cards::CardTable table = cards::LoadCardTable(T7_SOURCE_DIR "/data/demo/cards.txt");
  int n = 0;
  for (const auto& [number, card] : table) {
    // n is counted before the check, so at most six card seeds are written, in the table's
    // iteration order.
    if (++n > 6) break;
    Write("fuzz_card_reply", "card" + std::to_string(number), std::string(1, '\0') + Bytes(cards::CardInfoReply(table, number, "CP1251")));
  }
  // A reply for card number 77, written under the name "unknown".
  Write("fuzz_card_reply", "unknown", std::string(1, '\0') + Bytes(cards::CardInfoReply(table, 77, "CP1251")));
}

// The "full" seed is the WBX7.ini text, a zero byte, then the Orbelin.ini text, just as fuzz_ini
// cuts its input at the first zero. The "utf8_bom" seed has no zero, so its Orbelin.ini comes out
// empty; it starts with a UTF-8 byte order mark and uses bare line feeds, a "$"-prefixed port and
// a quoted address.
void IniSeeds() {
  const std::string wbx =
      "[WBX]\r\nPort=610\r\nTitle=WBX7\r\nDTMC=0\r\nDTWT=1\r\nPrintTryCount=2\r\nSessionRecvTimeout=60\r\n"
      "CodePage=CP1251\r\nCfgPassword=secret\r\n[VQ7SERV]\r\nServAddr=127.0.0.1:2233\r\nServPWD=demo key\r\n"
      "StationID=15\r\nPayStationID=15\r\nRefUpdateTime=60\r\nRecvTimeout=300\r\nDefGuestType=1\r\n"
      "DoNotSendNullQnt=1\r\n[LOG]\r\nTruncLogSize=1000000\r\nClearTMPMin=2880\r\nSaveTruncLog=1\r\nAnswer=1\r\n"
      "PersQuery=1\r\n[DRAFTTODO]\r\nDraftCourseCode=2\r\nActiveCourseCode=1\r\nCookLaterCourseCode=3\r\n"
      "[PAYOFF]\r\nReceiptMaketCode=1\r\nPaymentCode=1\r\n[PRECHECKINFO]\r\nBySeats=1\r\nMaketCode=3\r\n"
      "[VDU]\r\nVDUID=0\r\nLocalPort=11900\r\nRestCode=1907\r\n[Kadrion]\r\nAddr=127.0.0.1:7001\r\n"
      "[EXTSAVE]\r\nDir=\r\n[COMMONMOD]\r\nIdent=1\r\n[ALTNAME]\r\nUse=1\r\n[HALLPLANS]\r\nSortPlansByCode=1\r\n"
      "[PRICESCALE]\r\nScale=100\r\n[SORTMENU]\r\nSortBy=1\r\n[SOUNDS]\r\nSaveNewOrder=1\r\n[BIGMENU]\r\nUse=0\r\n";
  const std::string orbelin = "[ERRORS]\r\n17=Стол заблокирован кассиром\r\n99=Try again\r\n";
  Write("fuzz_ini", "full", wbx + '\0' + orbelin);
  Write("fuzz_ini", "utf8_bom", "\xEF\xBB\xBF[WBX]\nPort=$262\n[VQ7SERV]\nServAddr=\"pos:2233\"\n");
}

// One ORDER whose dish flags cycle through six kinds by i % 6: one dish gives only cltDishLine,
// six give each kind once, and thirty give each kind five times. Dish i has quantity 1.5, DishSifr
// 1001+i and DishCode 11+i.
std::string SendingOrders(int dishes) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SENDING_ORDERS><ORDER><VDUID>3</VDUID>"
                    "<StartSession>12</StartSession><ExtraOrderID>12</ExtraOrderID><UnitNum>61</UnitNum>"
                    "<Waiter>WBX</Waiter><DISHES>";
  const char* flags[] = {"cltDishLine", "cltModi", "cltCombo", "cltComboComp", "cltConsum", "cltEmpty"};
  for (int i = 0; i < dishes; ++i)
    doc += std::string("<DISH><DishFlag>") + flags[i % 6] + "</DishFlag><QNT>1.5</QNT><DishSifr>" +
           std::to_string(1001 + i) + "</DishSifr><DishCode>" + std::to_string(11 + i) +
           "</DishCode><DishName>Борщ</DishName><AltDishName>Borscht</AltDishName><PrintGroup>3</PrintGroup></DISH>";
  return doc + "</DISHES></ORDER></SENDING_ORDERS>";
}

// For each dish count, the document is written as a seed, then its packets are encoded. For the
// one-dish order, plain_packet is rewritten for every packet, so the last packet's unscrambled
// bytes remain. Packets are then scrambled with 1907, the restaurant code fuzz_kds_datagrams
// decodes with, and split into chunks joined by 0xFF 0xFF, the cut that target looks for.
void KitchenSeeds() {
  for (int dishes : {1, 6, 30}) {
    const std::string doc = SendingOrders(dishes);
    Write("fuzz_sending_orders", "order_" + std::to_string(dishes), doc);
    std::string datagrams;
    uint16_t packetNo = 0;
    for (const TVduOrder& order : ReadSendingOrders(doc, "CP1251")) {
      for (const TVduPacket& packet : OrderPackets(order, {36000, 9000})) {
        TVduPacketBytes bytes = EncodeVduPacket(packet);
        if (dishes == 1) Write("fuzz_kds_datagrams", "plain_packet", std::string(bytes.begin(), bytes.end()));
        ScrambleVduPacket(bytes.data(), bytes.size(), 1907, VDU_DEFAULT_SEED_ADDEND);
        // packetNo starts at 1 and grows across every packet of the document.
        for (const auto& chunk : SplitVduChunks(bytes, 3, ++packetNo)) {
          if (!datagrams.empty()) datagrams += "\xFF\xFF";
          datagrams += Bytes(chunk);
        }
      }
    }
    Write("fuzz_kds_datagrams", "order_" + std::to_string(dishes), datagrams);
  }
}

// Only the first 4000 bytes of the demo restaurant are used. "repeated" adds a 3000-byte run of
// one letter. In the round-trip seeds the first byte sets 1 + byte % 64 copies: '\0' gives one
// copy, '\3' gives four copies of the answer.
void CodecSeeds() {
  const std::string restaurant = ReadFile(T7_SOURCE_DIR "/data/demo/restaurant.xml").substr(0, 4000);
  const std::string answer = "TIME\n2024\n3\n5\n9\n7\nNUML\n1\n\rTABL\n1\n1\n0\nTable 1\nTable 1\n2\n123456789\n"
                             "0.00\n1740\n0\n0.00\n0\nNUML\n2\n\r$\nNUML\n3\n\r";
  Write("fuzz_unpack", "restaurant", Packed(restaurant));
  Write("fuzz_unpack", "answer", Packed(answer));
  Write("fuzz_unpack", "repeated", Packed(std::string(3000, 'a') + restaurant.substr(0, 500)));
  Write("fuzz_pack_roundtrip", "restaurant", std::string(1, '\0') + restaurant.substr(0, 1500));
  Write("fuzz_pack_roundtrip", "answer", std::string(1, '\3') + answer);

  // Frames share one sequence counter across both seeds: the card dialogue takes 0, 1 and 2, and
  // three_pieces continues at 3, 4 and 5.
  const marrow::SessionKey key{0x1234, 0x5678, 0x9ABC, 0xDEF0};
  const cards::CardTable table = cards::LoadCardTable(T7_SOURCE_DIR "/data/demo/cards.txt");
  std::string frames;
  uint8_t seq = 0;
  for (const std::vector<uint8_t>& payload :
       {cards::GreetingReply(0x4E52444B), cards::ProtocolReply(29), cards::CardInfoReply(table, 1000, "CP1251")}) {
    marrow::FrameBuffer frame{};
    const size_t n = marrow::BuildDataFrame(key, seq++, true, false, payload.data(), payload.size(), frame.data());
    frames += std::string(reinterpret_cast<const char*>(frame.data()), n);
  }
  Write("fuzz_channel_frames", "card_dialogue", frames);
  const std::string text(3000, 'x');
  std::string pieces;
  for (size_t at = 0; at < text.size(); at += 1000) {
    marrow::FrameBuffer frame{};
    // 3000 bytes in 1000-byte frames; the fourth argument is true only when at + 1000 >= 3000,
    // that is for the piece at 2000.
    const size_t n = marrow::BuildDataFrame(key, seq++, at + 1000 >= text.size(), false,
                                            reinterpret_cast<const uint8_t*>(text.data()) + at, 1000, frame.data());
    pieces += std::string(reinterpret_cast<const char*>(frame.data()), n);
  }
  Write("fuzz_channel_frames", "three_pieces", pieces);
}

// Takes the three smallest .bmp resources by file size, or fewer if the folder holds fewer.
void PictureSeeds() {
  std::vector<fs::path> bitmaps;
  for (const auto& entry : fs::directory_iterator(T7_SOURCE_DIR "/resources/bitmaps"))
    if (entry.path().extension() == ".bmp") bitmaps.push_back(entry.path());
  std::sort(bitmaps.begin(), bitmaps.end(), [](const fs::path& a, const fs::path& b) {
    return fs::file_size(a) < fs::file_size(b);
  });
  for (std::size_t i = 0; i < bitmaps.size() && i < 3; ++i)
    Write("fuzz_gui_bmp", bitmaps[i].filename().string(), ReadFile(bitmaps[i]));

  TRgbImage image;
  image.Width = 8;
  image.Height = 6;
  // 8 × 6 = 48 pixels of three bytes each; pixel i gets i*5, 255-i and i*3, so the largest values,
  // at i = 47, are 235, 208 and 141, all within a byte.
  for (int i = 0; i < image.Width * image.Height; ++i)
    image.Pixels.insert(image.Pixels.end(), {uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 3)});
  const std::vector<uint8_t> bmp = EncodeBmp(image);
  Write("fuzz_gui_bmp", "small24.bmp", Bytes(bmp));
  Write("fuzz_hall_picture", "small.bmp", Bytes(bmp));
  Write("fuzz_hall_picture", "small.txt", PackPictureText(bmp));
  std::vector<uint8_t> jpeg;
  std::string error;
  // The quality-90 JPEG seed is written only when encoding succeeds.
  if (EncodeJpeg(image, 90, jpeg, error)) Write("fuzz_hall_picture", "small.jpg", Bytes(jpeg));
}

void EnvelopeAndMenuSeeds() {
  fuzzserver::DemoPos();
  Write("fuzz_envelope", "tables_reply",
        std::string(1, '\0') + fuzzserver::DemoPos().Handle(R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query>)"
                                                            R"(<VQ7CMD CMD="GetRefData" RefName="Tables"/></VQ7Query>)"));
  Write("fuzz_envelope", "error_reply",
        std::string(1, '\0') + R"(<?xml version="1.0" encoding="windows-1251"?><VQ7QueryResult Status="Error" )"
                               "VQ7ErrorN=\"17\" ErrorText=\"\xD1\xF2\xEE\xEB\"/>");
  Write("fuzz_envelope", "value", std::string(1, '\1') + "A \"value\" with <tags> & Мария");

  // The menu seed is the three menu sections joined by "\x01\x02", the cut fuzz_menu_files uses
  // for MENU7.TXT, MODI7.TXT and MODSC7.TXT. The fourth part becomes scan.xml: Pos elements with
  // the Name, Top and Code attributes that target's scanner reads, and the second Pos has no Code.
  std::string files;
  {
    // The lock is held only while the sections are built from the shared menu data.
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    files = MenuSection(g_VQ7Menu) + "\x01\x02" + ModiSection(g_VQ7Mody) + "\x01\x02" + SchemeSection(g_VQ7ModySchemes);
  }
  files += "\x01\x02<Plans><Pos Name=\"00480061006c006c\" Top=\"10\" Code=\"1\"/><Pos Name=\"0042\" Top=\"20\"/></Plans>";
  Write("fuzz_menu_files", "demo", files);
  for (const std::string& payload : SyncPayloads()) Write("fuzz_sync_request", "sync_" + std::to_string(payload.size()), payload);
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument, seeds go to the source tree's fuzz/corpus. Reference data is loaded
  // before any writer runs, and ReaderSeeds resets the orders itself before each reader.
  g_root = argc > 1 ? argv[1] : T7_SOURCE_DIR "/fuzz/corpus";
  fuzzserver::UseProgramDir("fuzz_seeds");
  fuzzserver::LoadReferenceData();
  SessionSeeds();
  CodecSeeds();
  PictureSeeds();
  IniSeeds();
  CardSeeds();
  KitchenSeeds();
  TransportSeeds();
  EnvelopeAndMenuSeeds();
  ReaderSeeds();
  std::cout << "seeds written under " << g_root << "\n";
  return 0;
}
