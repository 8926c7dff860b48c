// Reaching the session's menu and tables.
#include "client/controls/SessionData.h"

#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"

CMenuModel* SessionMenu() { return g_pSession ? g_pSession->m_pMenu.get() : nullptr; }

CTableList* SessionTables() { return g_pSession ? g_pSession->m_pTables.get() : nullptr; }

// Null when there is no session; otherwise whatever the table list's At gives for that slot.
CTableOrder* SessionOrder(int tableIndex) {
  CTableList* list = SessionTables();
  return list ? list->At(tableIndex) : nullptr;
}
