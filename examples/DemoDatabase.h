// The example's SQLite database: customers and their orders, made once when the file is missing.
#pragma once

#include "platform/SQLDataSet.h"

#include <cstdio>
#include <string>

namespace demo {

// Builds the database under a temporary name and gives it its real name only when all rows are
// committed and the connection is gone, so a run that breaks off never leaves a half-filled file
// at the path. A file already there is accepted by its existence alone; its contents are not
// looked at.
inline void EnsureExampleDatabase(const std::string &path) {
    if (kp::FileExists(path))
        return;
    const std::string building = path + ".part";
    // Left by a run that broke off; its tables would make CREATE TABLE fail.
    kp::DeleteFile(building);
    {
        kp::TSQLConnection db;
        db.SetDatabaseName(building);
        db.ExecSQL("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, city TEXT, "
                   "since TEXT, credit REAL)");
        db.ExecSQL("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL "
                   "REFERENCES customers(id), placed TEXT, item TEXT, quantity INTEGER, price REAL)");
        // One transaction for all rows; otherwise SQLite would commit each INSERT on its own,
        // which is far slower.
        db.StartTransaction();
        static const char *const cities[] = {"Lisbon", "Porto",   "Paris", "Lyon",
                                             "Madrid", "Sevilla", "London"};
        static const char *const items[] = {"Paper", "Pencils", "Ink", "Stapler", "Folders", "Envelopes"};
        int orderId = 1;
        for (int c = 1; c <= 400; ++c) {
            // Values follow from c alone: customer 7 gets cities[0], Lisbon, and customer 11 a
            // null city.
            db.ExecSQL("INSERT INTO customers VALUES (:id, :name, :city, :since, :credit)",
                       {{"id", c},
                        {"name", "Customer " + kp::IntToStr(c)},
                        {"city", c % 11 == 0 ? kp::TVariant::Null() : kp::TVariant(cities[c % 7])},
                        {"since", kp::FormatDateTime("yyyy-mm-dd",
                                                     kp::EncodeDate(2015 + c % 9, 1 + c % 12, 1 + c % 28))},
                        {"credit", (c * 37 % 1000) * 2.5}});
            // Customer 13 has no orders, customer 14 one; orderId runs on across customers to stay
            // unique.
            for (int o = 0; o < c % 13; ++o, ++orderId)
                db.ExecSQL("INSERT INTO orders VALUES (:id, :customer, :placed, :item, :quantity, :price)",
                           {{"id", orderId},
                            {"customer", c},
                            {"placed", kp::FormatDateTime(
                                           "yyyy-mm-dd", kp::EncodeDate(2024, 1 + o % 12, 1 + (c + o) % 28))},
                            {"item", items[(c + o) % 6]},
                            {"quantity", 1 + (c * o) % 20},
                            {"price", 0.5 + ((c + 3 * o) % 40) * 1.25}});
        }
        db.Commit();
    }
    if (std::rename(building.c_str(), path.c_str()) != 0)
        throw kp::EInOutError("Cannot create \"" + path + "\"");
}

} // namespace demo
