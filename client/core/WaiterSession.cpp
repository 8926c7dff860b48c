// The session's construction and destruction: what it owns, made at start-up and freed at the end.
#include "client/core/WaiterSession.h"

#include "client/core/Registration.h"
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
  m_pRegistration = std::make_unique<CRegistration>(*this);
  m_LastRequestTime = os::ToDateTime(os::GetDeviceLocalTime());
}

// The registration goes first (its run may start the exchange's), then the exchange, each after its thread ended.
CWaiterSession::~CWaiterSession() {
  m_pRegistration.reset();
  m_pExchange.reset();
}

void CWaiterSession::WaitForWorkers() {
  m_pRegistration->Wait();
  m_pExchange->Wait();
}

std::uint8_t CWaiterSession::LastSyncResult() const { return m_pExchange->Result(); }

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
  m_pConnection.reset();
  StatusClose(0);
}
