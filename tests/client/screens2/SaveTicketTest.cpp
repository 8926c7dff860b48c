// The demo's paper: with the demo handheld's print.xml, saving an order prints a ticket of the lines that save added
// only, so that a kitchen reading the tickets never cooks a dish twice, while the whole bill stays whole.
#include <filesystem>
#include <string>
#include <vector>

#include "OrderDialogHost.h"
#include "client/core/Printing.h"

namespace {

using namespace orderhost;

class SaveTickets : public OrderDialogHost {
 protected:
  void TearDown() override {
    g_pPrintQueue = nullptr;
    OrderDialogHost::TearDown();
  }
  // The dish lines of the oldest queued ticket: the lines between the column header and the empty line before the sum.
  static std::vector<std::u16string> TakeTicket(CPrintQueue& queue) {
    std::unique_ptr<CPrintJob> job = queue.TakeFirstJob();
    std::vector<std::u16string> dishes;
    if (!job) return dishes;
    queue.RemoveJob(job->number);
    constexpr std::size_t kHeaderLines = 8;
    for (std::size_t i = kHeaderLines; i < job->lines.size() && !job->lines[i].empty(); ++i)
      dishes.push_back(job->lines[i].substr(0, job->lines[i].find(u"  ")));
    return dishes;
  }
};

TEST_P(SaveTickets, TheDemosPrintFileMakesASecondSavePrintOnlyItsNewLines) {
  std::filesystem::create_directories(m_dir / "Telvra");
  std::filesystem::copy_file(T7_DEMO_DATA "/print.xml", m_dir / "Telvra" / "print.xml");
  StartPrintQueue();
  ASSERT_NE(g_pPrintQueue, nullptr);
  const std::uint8_t printAll = g_pPrintQueue->m_bPrintAll;
  StopPrintQueue();
  EXPECT_EQ(printAll, 0) << "the demo's print.xml keeps sent lines off the save's ticket";
  EXPECT_EQ(PrintSetupProblem(), u"");

  CPrintQueue queue;  // no print thread takes its tickets
  queue.m_bPrintAll = printAll;
  g_pPrintQueue = &queue;
  Order()->stampValid = 1;
  EXPECT_EQ(Run({Tap(kBread), Button(COrderDlg::kSave)}), ORDER_EXIT_SYNC);
  EXPECT_EQ(TakeTicket(queue), std::vector<std::u16string>{u"Bread"});
  Order()->stampValid = 1;
  EXPECT_EQ(Run({Tap(kMeat), Tap(kFirstMeat), Button(COrderDlg::kSave)}), ORDER_EXIT_SYNC);
  EXPECT_EQ(TakeTicket(queue), std::vector<std::u16string>{u"Meat 1"}) << "the second save: its new line alone";
  EXPECT_EQ(queue.JobCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveTickets, ::testing::Values(kNormalScreen, kHighResScreen), LayoutCaseName);

}  // namespace
