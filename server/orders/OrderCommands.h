// The handheld's commands on orders already open on the POS server: pay an order (PAYORD), activate its draft
// courses (DFT2AC), close a seat (CLSPLS), add a seat (ADDPLS), void a dish (DELDSH), move a dish to another seat
// (DSHST) or to another order (DSHTR), close an empty visit (CLSEV), and a waiter's rights and tables (RIGHTS).
//
// Every answer is "0;" followed by the command's result, or "1;ERR:" followed by the reason, which the handheld
// shows to the waiter. Before anything reaches the POS server a command's numbers must be numbers, its waiter must
// be on the staff list and the POS server must list its order among that waiter's open orders; CLSEV names no
// waiter it acts for, and RIGHTS only reads what registration stored.
#pragma once

class TSessionRequest;

// Refusals, as the handheld receives them with no translation (ServerTexts.h): the text after "ERR:" (and its
// blank) is the text a restaurant translates.
inline constexpr const char* kOrderClosedAnswer = "1;ERR: Order has been closed";
inline constexpr const char* kSeatLabelInUseAnswer = "1;ERR: Seat label already in use";
inline constexpr const char* kWaiterNotFoundAnswer = "1;ERR: Waiter was not found";
inline constexpr const char* kPayOffSettingsAnswer =
    "1;ERR:Some parameters for draft activation are mised in the ini file.";
inline constexpr const char* kConnectionErrorAnswer = "1;ERR:Server connection error";
inline constexpr const char* kXmlInfoErrorAnswer = "1;ERR:XML info error";
inline constexpr const char* kUnknownErrorAnswer = "1;ERR:Unknown error";
inline constexpr const char* kNoDraftCourseAnswer = "1;ERR:No course of the course list is a draft course";
inline constexpr const char* kAmountTooLargeAnswer = "1;ERR:The amount is too large";
inline constexpr const char* kPaymentUnknownAnswer =
    "1;ERR:The cash server's answer was lost and whether it took the payment is unknown. Check the order at the cash "
    "desk before paying again";
inline constexpr const char* kHandheldGoneAnswer =
    "1;ERR:The handheld stopped waiting for the answer before the payment was sent. It was not sent";

// The request text of every command is cut to this many bytes before it is split into its fields.
inline constexpr unsigned kOrderCommandTextLen = 255;

// PAYORD: visit;order;waiter;amount;seat (an empty seat pays the whole order). "0;" + the order's sum still to pay
// (left out when the payment closed the order), only when the POS server took this request's payment. When the POS
// server's reply is lost, the order is read back and judged only by what has been paid on it (on the seat, for a
// seat payment): taken when that grew by the payment (or by what was due, for a payment above it), open or closed;
// an order the POS server no longer holds, or one closed without the payment on it, is unknown, never taken because
// it left the open orders. The answer says what the POS server did, or kPaymentUnknownAnswer (which sends the waiter
// to the cash desk) when that cannot be learnt. A payment that was or may have been taken
// without the handheld learning it (its reply lost, or the handheld hung up) is kept in PaymentJournal(): the same
// payment asked again is refused once with what the POS server holds ("A payment of 1.00 on this order was taken at
// 12:03 while the handheld was not waiting for its answer. 214.64 is still due"), and asked after that it is a new
// payment; one the order shows was not taken is sent. A handheld that hung up before its payment was sent gets it
// not sent. The handheld shows a refusal's text up to its first ";", so none holds one.
void VQ7PayOffOrder(TSessionRequest& request);
// DFT2AC: visit;order;waiter. Moves every draft course of the order to the active course; "0;" only when every one
// of them was moved.
void VQ7ChangeOrderCources(TSessionRequest& request);
// CLSPLS: visit;order;waiter;seat (from 1). "0;" + the order's seats: for each, its label (its number from the
// eleventh on), LF, "1" closed or "0" open, LF CR.
void VQ7CloseSeat(TSessionRequest& request);
// ADDPLS: visit;order;waiter;label (UTF-8). "0;".
void VQ7AddSeat(TSessionRequest& request);
// DELDSH: visit;order;session;waiter;dish;seat;void code;quantity. "0;" + the order's sum still to pay.
void VQ7DelDish(TSessionRequest& request);
// DSHST: visit;order;session;waiter;dish;new seat. "0;".
void VQ7EditDishSeat(TSessionRequest& request);
// DSHTR: source visit;source order;destination visit;destination order;waiter;dish;(unused);quantity. "0;" + the
// source order's sum still to pay.
void VQ7MoveDish(TSessionRequest& request);
// CLSEV: visit;(unused);(unused). "0;".
void VQ7CloseEmptyVisit(TSessionRequest& request);
// RIGHTS: the waiter code. "0;" + rights words 0 to 2 separated by "," + ";" + the waiter's table codes separated
// by "," + ";".
void VQ7UserRights(TSessionRequest& request);

// Plugs the nine commands into the command table.
void RegisterOrderCommandHandlers();
