// The session's construction and destruction: what it owns, made at start-up and freed at the end.
#include "client/core/WaiterSession.h"

#include "client/core/ServerConnection.h"

// The table lists, the menu model and the hall plans come with their own headers; the session frees them through
// TSessionPartDeleter, which needs their full types only here.
#if __has_include("client/core/TableList.h")
#include "client/core/TableList.h"
#define T7_HAS_TABLE_LIST 1
#endif
#if __has_include("client/core/MenuModel.h")
#include "client/core/MenuModel.h"
#define T7_HAS_MENU_MODEL 1
#endif
#if __has_include("client/core/HallPlans.h")
#include "client/core/HallPlans.h"
#define T7_HAS_HALL_PLANS 1
#endif

CWaiterSession* g_pSession = nullptr;

void TSessionPartDeleter::operator()(CTableList* p) const {
#ifdef T7_HAS_TABLE_LIST
  delete p;
#endif
}

void TSessionPartDeleter::operator()(CMenuModel* p) const {
#ifdef T7_HAS_MENU_MODEL
  delete p;
#endif
}

void TSessionPartDeleter::operator()(CHallPlanList* p) const {
#ifdef T7_HAS_HALL_PLANS
  delete p;
#endif
}

CWaiterSession::CWaiterSession() : m_WaiterName(u"Waiter") {
  m_LastRequestTime = os::Now();
#ifdef T7_HAS_MENU_MODEL
  m_pMenu.reset(new CMenuModel);
#endif
#ifdef T7_HAS_TABLE_LIST
  m_pBackupTables.reset(new CTableList);
  m_pTables.reset(new CTableList);
#endif
#ifdef T7_HAS_HALL_PLANS
  m_pHallPlans.reset(new CHallPlanList);
#endif
}

CWaiterSession::~CWaiterSession() = default;

void CWaiterSession::SetWaiterCode(std::string_view code) {
  m_WaiterCode.assign(code.substr(0, WAITER_CODE_MAX));
}

void CWaiterSession::SetWaiterName(std::u16string_view name) {
  m_WaiterName.assign(name.substr(0, WAITER_NAME_MAX));
}

std::unique_ptr<CServerConnection> CWaiterSession::TakeConnection(const CServerConnection* connection) {
  if (!connection || m_pConnection.get() != connection) return nullptr;
  return std::move(m_pConnection);
}

// The bill exchange defines the full reaction to a lost connection (it also closes the progress dialog); until it
// is linked in, the session forgets the request the way the exchange begins to.
__attribute__((weak)) void CWaiterSession::OnConnectionLost() {
  m_bWaiting = 0;
  m_pConnection.reset();
  m_bFirstPassSent = 0;
  m_bSecondPassSent = 0;
}
