// The reference loader: asks the POS server for the menu, modifiers, schemes, guest types, order types, courses,
// void reasons and staff, keeps every reply in XMLs, and fills the lists from the replies.
//
// A read fills lists of its own and reports whether it succeeded; only then does a caller put the lists in place
// of the shared ones. An error reply, a reply of the wrong shape or a failed request fails the read, so good shared
// data is never replaced by empty or half-read lists. A value that is not a number skips the record holding it,
// with a log line.
#pragma once

#include <functional>
#include <string>

#include "server/refdata/RefLists.h"

// One POS exchange: sends `request` and writes the reply into the file `replyFile`. False, with a text saying why,
// when no reply was written.
using PosCallFunc = std::function<bool(const std::string& request, const std::string& replyFile, std::string& error)>;

// The exchange the loader (and the station prices) use: by default the POS transport to [VQ7SERV] ServAddr with
// the key [VQ7SERV] ServPWD. Tests and benchmarks put canned replies in its place; an empty function restores the
// transport.
void SetRefPosCall(PosCallFunc call);
// Sends a request through the current exchange, the reply going to XMLs/<replyName> (replyName may be built from
// outside text: it becomes one safe file-name component). The reply is first written to a file of its own and then
// moved to its name, so two reads at once never mix their replies. On success `path` is the file to read.
bool CallPos(const std::string& request, const std::string& replyName, std::string& path, std::string& error);
// Moves a reply read from CallPos's `path` to XMLs/<replyName>, where the operator finds it.
void KeepReply(const std::string& path, const std::string& replyName);

// The eight menu lists of one read.
struct TVQ7MenuLists {
  TVQ7DishList Dishes;
  TVQ7DishList InactiveDishes;
  TVQ7ModList ModyList;
  TVQ7ModSchemeList ModySchemes;
  TVQ7OrderVoids OrderVoids;
  TVQ7Cources Cources;
  TVQ7GuestTypes GuestTypes;
  TVQ7UnchngOrderTypes UnchngOrderTypes;

  void Clear();
};

// Reads the menu reference data into the caller's lists (the refresh thread's own), without any lock. Also sets
// the kitchen displays' combo-title switch from the POS parameter KDSVDUComboComponents.
bool Read_Menu(TVQ7DishList& Dishes, TVQ7DishList& InactiveDishes, TVQ7ModList& ModyList,
               TVQ7ModSchemeList& ModySchemes, TVQ7OrderVoids& OrderVoids, TVQ7Cources& Cources,
               TVQ7GuestTypes& GuestTypes, TVQ7UnchngOrderTypes& UnchngOrderTypes);
bool Read_Menu(TVQ7MenuLists& lists);

// The on-demand reread of the menu answers; the caller holds g_vq7CS. Rereads only when the menu's stamp is old
// enough (MenuNeedsReread); then reads into lists of its own and, when the read succeeded, puts them in place of
// the shared menu lists. True when it did not need to reread or the reread succeeded.
bool ReadMenu();

// Reads the staff into `Personal`.
bool ReadPersonal(TVQ7PersonalList& Personal);

// Whether the on-demand reread is due: the stamp is more than one day old and the time-of-day part of its age, in
// whole seconds, is above refUpdateTime.
bool MenuNeedsReread(TDateTime now, TDateTime lastUpdate, int32_t refUpdateTime);

// Puts freshly read menu lists in place of the shared ones (the caller holds g_vq7CS). The shared lists' previous
// contents end up in `fresh`, to be freed after the lock is left. The menu's stamp stays as it was.
void SwapInMenuLists(TVQ7MenuLists& fresh);
// Puts a freshly read staff list in place of the shared one (the caller holds g_vq7CS). The rights and tables that
// the registration stored in a waiter are carried over to the same waiter (same Ident) in the new list.
void SwapInStaff(TVQ7PersonalList& fresh);

// The request texts, as sent.
namespace refrequest {
extern const char* const kCategList;
extern const char* const kMenuItems;
extern const char* const kAllMenuItems;
extern const char* const kComboComponents;
extern const char* const kClassification;
extern const char* const kClassificatorGroups;
extern const char* const kModiGroups;
extern const char* const kModiSchemes;
extern const char* const kGuestTypes;
extern const char* const kUnchangeableOrderTypes;
extern const char* const kKurses;
extern const char* const kOrderVoids;
extern const char* const kEmployees;
}  // namespace refrequest
