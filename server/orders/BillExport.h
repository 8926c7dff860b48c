// Export mode of the bill exchange: each bill a handheld sends becomes an XML file of its new lines in the export
// folder ([EXTSAVE] Dir) and, when a kitchen display unit is configured, a SENDING_ORDERS document of all its lines
// for the kitchen display library.
//
// Export file of table 5, new lines: a dish with a modifier, a course divider, a combo with one component:
//
//   <?xml version="1.0" encoding="UTF-8"?>\r\n
//   <Order>\r\n
//   <Session>\r\n<Course code="1"/>\r\n<Dish id="1001" quantity = "2000">\r\n<Modi id="501"/></Dish>\r\n</Session>\r\n
//   <Session>\r\n<Course code="2"/>\r\n<Combo id="1190" quantity = "1000" >\r\n<Component id="1183"/></Combo>\r\n
//   </Session>\r\n
//   </Order>\r\n
//
// Kitchen document (one line): <?xml version="1.0" encoding="UTF-8"?><SENDING_ORDERS><ORDER><VDUID>3</VDUID>
//   <StartSession>5</StartSession><ExtraOrderID>5</ExtraOrderID><UnitNum>61</UnitNum><Waiter>WBX</Waiter><DISHES>
//   <DISH><DishFlag>cltDishLine</DishFlag><QNT>2</QNT><DishSifr>1001</DishSifr><DishCode>11</DishCode>
//   <DishName>Tomato soup</DishName><AltDishName></AltDishName><PrintGroup>4</PrintGroup></DISH>...
//   </DISHES></ORDER></SENDING_ORDERS>
//
// Every text from a handheld or the POS server is escaped, so a dish called "Fish & Chips" reaches the kitchen.
#pragma once

#include <string>

#include "server/orders/BillExchangeModel.h"

// The export file of one check: its new lines (from FStoredLines on) as course sessions. Reads the courses and the
// modifiers' dishes through the reference getters.
std::string BillExportFileText(const TNCheck& check);

// The SENDING_ORDERS document of one check over all its lines, stored ones included, for display unit VDUID, with
// the line kinds that showComboTitle ([VDU] btShowComboTitle) asks for. The table is the code of the table the
// check's order name stands for on the hall plans (common/TableName.h), or that name when it stands for none. Reads
// the names through the reference getters; default modifiers that their dish's scheme keeps from the kitchen are
// left out.
std::string KitchenDocumentText(const TNCheck& check, int32_t VDUID, const std::string& waiter,
                                uint8_t showComboTitle);

// The folder that [EXTSAVE] Dir names, as a path ending in '/'. Backslashes are separators; a Linux path
// ("/srv/bills") stands as it is; a relative one, and one that begins with a drive letter ("C:\Bills\", which has no
// meaning here), lies under the program folder ("<program>/Bills/").
std::string ExportFolderPath(const std::string& expDir);

// File names in the export folder, made from the table code by os::SafeComponent.
std::string BillExportFileName(const TNCheck& check);     // "<table>.xml"
std::string KitchenDocumentFileName(const TNCheck& check);  // "<table>_VDU.xml"

// Hands one document to the kitchen display library's SendOrder, one call at a time across the process; logs a
// refusal or an exception. False when the library is not bound, refused or failed.
bool SendKitchenDocument(const std::string& document, const std::string& tableCode);

// Writes the export file of every check into the folder ([EXTSAVE] Dir as the settings hold it), then, when the
// kitchen display library is bound, sends each check's document (with a copy in the folder when [LOG] VDU is set).
// When a file cannot be written nothing goes to the kitchen, the failure is logged and the result is false with
// `error` the text for the handheld; the files already written stay (the handheld's retry overwrites them).
bool WriteChecksToDir(const TNCheckList& checks, const std::string& folder, std::string& error);

// Plugs WriteChecksToDir into the bill exchange's export mode.
void RegisterBillExport();
