// The session's construction and destruction: what it owns, made at start-up and freed at the end.
#include "client/core/WaiterSession.h"

#include "client/core/ServerConnection.h"
#include "client/core/Status.h"
#include "client/core/Sync.h"
#include "platform/os/DeviceClock.h"

CWaiterSession* g_pSession = nullptr;

CWaiterSession::CWaiterSession()
    : m_pTables(std::make_unique<CTableList>()),
      m_pMenu(std::make_unique<CMenuModel>()),
      m_pHallPlans(std::make_unique<CHallPlans>()),
      m_WaiterName(u"Waiter") {
  m_pExchange = std::make_unique<CBillExchange>(*this);
  m_LastRequestTime = os::ToDateTime(os::GetDeviceLocalTime());
}

CWaiterSession::~CWaiterSession() = default;

void CWaiterSession::SetWaiterCode(std::string_view code) {
  code = code.substr(0, WAITER_CODE_MAX);
  std::lock_guard<std::mutex> hold(m_CodeLock);
  if (code != m_WaiterCode) ++m_LoginNumber;
  m_WaiterCode.assign(code);
}

void CWaiterSession::SetWaiterName(std::u16string_view name) {
  m_WaiterName.assign(name.substr(0, WAITER_NAME_MAX));
}


void CWaiterSession::OnConnectionLost() {
  m_bWaiting = 0;
  m_pConnection.reset();
  StatusClose(0);
}
