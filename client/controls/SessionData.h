// The session's menu and working tables as the order controls read them.
#pragma once

class CMenuModel;
class CTableList;
class CTableOrder;

// Null while there is no session.
CMenuModel* SessionMenu();
CTableList* SessionTables();
// The order in a slot of the working tables, or null.
CTableOrder* SessionOrder(int tableIndex);
