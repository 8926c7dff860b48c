// Where every area of the server plugs its handheld commands into the command table, once, at start-up.
//
// Each area keeps its RegisterHandler calls in a registration function of its own (for instance
// RegisterOrderHandlers() beside the order commands) and adds one call to it here. Until an area is plugged in, its
// commands are echoed back as unknown commands are.
#include "server/orders/BillExchange.h"
#include "server/orders/BillExport.h"
#include "server/orders/Cards.h"
#include "server/orders/Dispatcher.h"
#include "server/orders/OrderCommands.h"
#include "server/orders/OrderCreate.h"
#include "server/orders/Registration.h"

void RegisterAllHandlers() {
  RegisterOrderCreateHandlers();
  RegisterOrderCommandHandlers();
  RegisterRefServiceHandlers();
  RegisterBillExchangeHandlers();
  RegisterBillExport();
  RegisterCardHandlers();
}
