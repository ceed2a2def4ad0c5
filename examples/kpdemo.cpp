// The main example: builds the example SQLite database when it is missing, walks it through the
// library's data sets, records a small page store, saves it as a page file and paints its first
// page to a PNG, all into the output folder.
#include "DemoDatabase.h"
#include "DemoPages.h"

#include "platform/SQLDataSet.h"

#include <iostream>
#include <string>

namespace {

void ShowTopCustomers(kp::TSQLConnection &db) {
    kp::TSQLDataSet customers;
    customers.SetConnection(&db);
    customers.SetSQL("SELECT c.id, c.name, c.city, count(o.id) AS orders, sum(o.quantity * o.price) AS total "
                     "FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                     "GROUP BY c.id ORDER BY total DESC LIMIT :top");
    customers.SetParam("top", 5);
    customers.AddField("id", kp::TFieldType::ftInteger);
    customers.AddField("name", kp::TFieldType::ftString);
    customers.AddField("city", kp::TFieldType::ftString);
    customers.AddField("orders", kp::TFieldType::ftInteger);
    customers.AddField("total", kp::TFieldType::ftCurrency);
    customers.Open();
    std::cout << "Top customers:\n";
    for (; !customers.Eof(); customers.Next())
        std::cout << "  " << customers.FieldByName("name")->GetDisplayText() << " ("
                  << customers.FieldByName("city")->GetDisplayText()
                  << "): " << customers.FieldByName("orders")->GetDisplayText() << " orders, "
                  << customers.FieldByName("total")->GetDisplayText() << "\n";
}

} // namespace

int main(int argc, char **argv) {
    try {
        const std::string outDir = kp::IncludeTrailingPathDelimiter(argc > 1 ? argv[1] : ".");
        const std::string dbPath = outDir + "example.sqlite";
        demo::EnsureExampleDatabase(dbPath);
        kp::TSQLConnection db;
        db.SetDatabaseName(dbPath);
        ShowTopCustomers(db);
        demo::DemoPages(outDir);
        std::cout << "kpdemo: output in " << kp::ExpandFileName(outDir) << "\n";
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "kpdemo: " << e.what() << "\n";
        return 1;
    }
}
