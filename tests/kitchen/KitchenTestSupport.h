// Helpers for the kitchen display tests: SENDING_ORDERS documents as the order server writes them, temporary
// folders, and local times.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kitchen_test {

// The defaults describe one plain dish line, so each test changes only the fields it checks.
// SendingOrders writes the fields in this declaration order.
struct TestDish {
  std::optional<std::string> DishFlag = "cltDishLine";  // nullopt: no DishFlag element at all
  std::string QNT = "1";
  std::string DishSifr = "1";
  std::string DishCode = "101";
  std::string DishName = "Борщ";
  std::string AltDishName = "Borscht";
  std::string PrintGroup = "3";
};

// The default order has one default dish, and its StartSession and ExtraOrderID are both "12". The
// Lumora log test looks for those values.
struct TestOrder {
  std::string VDUID = "3";
  std::string StartSession = "12";
  std::string ExtraOrderID = "12";
  std::string UnitNum = "61";
  std::string Waiter = "WBX";
  std::vector<TestDish> Dishes{TestDish{}};
  bool WithDishes = true;  // false: no DISHES element
};

// Only &, < and > are escaped. Quotes pass through unchanged, which is enough because values only
// ever go into element text, never into attributes.
inline std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

inline std::string Element(const std::string& name, const std::string& value) {
  return "<" + name + ">" + XmlEscape(value) + "</" + name + ">";
}

// The document in the server's form: one line, UTF-8, children in the server's order.
inline std::string SendingOrders(const std::vector<TestOrder>& orders) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SENDING_ORDERS>";
  for (const TestOrder& o : orders) {
    doc += "<ORDER>" + Element("VDUID", o.VDUID) + Element("StartSession", o.StartSession) +
           Element("ExtraOrderID", o.ExtraOrderID) + Element("UnitNum", o.UnitNum) + Element("Waiter", o.Waiter);
    if (o.WithDishes) {
      doc += "<DISHES>";
      for (const TestDish& d : o.Dishes) {
        doc += "<DISH>";
        // A nullopt DishFlag leaves the element out entirely, which is different from an empty
        // DishFlag element.
        if (d.DishFlag) doc += Element("DishFlag", *d.DishFlag);
        doc += Element("QNT", d.QNT) + Element("DishSifr", d.DishSifr) + Element("DishCode", d.DishCode) +
               Element("DishName", d.DishName) + Element("AltDishName", d.AltDishName) +
               Element("PrintGroup", d.PrintGroup) + "</DISH>";
      }
      doc += "</DISHES>";
    }
    doc += "</ORDER>";
  }
  return doc + "</SENDING_ORDERS>";
}

// The default dish is cleared first so that the order holds exactly count dishes, with codes and
// names numbered from 1.
inline TestOrder OrderWithDishes(std::size_t count) {
  TestOrder order;
  order.Dishes.clear();
  for (std::size_t i = 0; i < count; ++i) {
    TestDish dish;
    dish.DishCode = std::to_string(i + 1);
    dish.DishName = "Dish " + std::to_string(i + 1);
    order.Dishes.push_back(dish);
  }
  return order;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kitchen-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in the string's own buffer, which is why the buffer is passed
    // through data() and then kept as the path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempDir() {
    // The error_code overload of remove_all keeps the destructor from throwing if the folder
    // cannot be removed.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // The temporary ofstream is closed at the end of this statement, so the file is complete on disk
  // before WriteFile returns.
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A moment of local time, whatever the machine's time zone.
inline std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                       int second, int microsecond = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A tm_isdst of -1 lets mktime decide whether daylight saving applies on that date. Microseconds
  // are added afterwards because time_t holds only whole seconds.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::microseconds(microsecond);
}

}  // namespace kitchen_test
