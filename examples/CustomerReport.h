// The main example's report: customers by city over the example database, built in code or read
// back from its text form file. A page header with the title and the column headers, a group per
// city with a header and a closing line, detail rows of five columns, a sub-detail with each
// customer's orders, and a page footer with "Page n of m" (a system information control writes n
// and the store's {LastPageNumber} macro, which gives m when the page is shown).
#pragma once

#include "engine/KPReport.h"
#include "foundation/KPConsts.h"
#include "platform/DB.h"
#include "platform/SQLDataSet.h"
#include "platform/Streaming.h"

#include <string>

namespace demo {

// Customers sorted by city, each with the number of its orders, and the orders of the current
// customer, both owned (and named) by Host so that the definition file can name them.
struct TCustomerData {
    TCustomerData(kp::TComponent *Host, kp::TSQLConnection *Connection) {
        auto *customers = kp::Create<kp::TSQLDataSet>(Host);
        customers->SetName("CustomerSet");
        customers->SetConnection(Connection);
        customers->SetSQL("SELECT c.id, c.name, COALESCE(c.city, '(no city)') AS city, c.since, c.credit, "
                          "count(o.id) AS orders FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                          "GROUP BY c.id ORDER BY city, c.name");
        customers->AddField("id", kp::TFieldType::ftInteger);
        customers->AddField("name", kp::TFieldType::ftString);
        customers->AddField("city", kp::TFieldType::ftString);
        customers->AddField("since", kp::TFieldType::ftDate);
        static_cast<kp::TFloatField *>(customers->AddField("credit", kp::TFieldType::ftFloat))
            ->SetDisplayFormat("#,##0.00");
        customers->AddField("orders", kp::TFieldType::ftInteger);
        Customers = kp::Create<kp::TDataSource>(Host);
        Customers->SetName("Customers");
        Customers->SetDataSet(customers);

        auto *orders = kp::Create<kp::TSQLDataSet>(Host);
        orders->SetName("OrderSet");
        orders->SetConnection(Connection);
        orders->SetSQL("SELECT placed, item, quantity, price FROM orders WHERE customer_id = :customer_id "
                       "ORDER BY placed, id");
        orders->SetMasterSource(Customers);
        orders->SetMasterFields("id");
        orders->SetDetailFields("customer_id");
        orders->AddField("placed", kp::TFieldType::ftDate);
        orders->AddField("item", kp::TFieldType::ftString);
        orders->AddField("quantity", kp::TFieldType::ftInteger);
        static_cast<kp::TFloatField *>(orders->AddField("price", kp::TFieldType::ftFloat))
            ->SetDisplayFormat("0.00");
        Orders = kp::Create<kp::TDataSource>(Host);
        Orders->SetName("Orders");
        Orders->SetDataSet(orders);
        customers->Open();
        orders->Open();
    }

    kp::TDataSource *Customers;
    kp::TDataSource *Orders;
};

// Every part of the report is owned by the report and placed on its parent, as the report's
// definition file keeps them.
class TReportBuilder {
public:
    explicit TReportBuilder(kp::TKPReport *Report) : FReport(Report) {}

    kp::TKPBand *Band(kp::TKPCustomPager *Pager, kp::TKPBandType Type, int Height, const std::string &Name) {
        auto *band = kp::Create<kp::TKPBand>(FReport);
        band->SetName(Name);
        band->SetTop(1000000 + ++FCount); // below the bands already there
        band->SetParent(Pager);
        band->SetBandType(Type);
        band->SetHeight(Height);
        return band;
    }
    kp::TKPLabel *Label(kp::TKPCustomSite *Site, int Left, int Top, const std::string &Caption) {
        auto *label = kp::Create<kp::TKPLabel>(FReport);
        label->SetName("Label" + kp::IntToStr(++FCount));
        label->SetParent(Site);
        label->SetBounds(Left, Top, label->GetWidth(), label->GetHeight());
        label->SetCaption(Caption);
        return label;
    }
    kp::TKPDBText *Field(kp::TKPCustomSite *Site, int Left, kp::TDataSource *Source, const std::string &Field,
                         int FontSize = 10) {
        auto *text = kp::Create<kp::TKPDBText>(FReport);
        text->SetName("Field" + kp::IntToStr(++FCount));
        text->SetParent(Site);
        text->SetBounds(Left, 1, text->GetWidth(), text->GetHeight());
        text->SetDataSource(Source);
        text->SetDataField(Field);
        if (FontSize != 10) {
            text->GetFont()->SetSize(FontSize);
            text->GetFont()->SetColor(kp::clGray);
        }
        return text;
    }

private:
    kp::TKPReport *FReport;
    int FCount = 0;
};

inline kp::TKPReport *BuildCustomerReport(kp::TComponent *Host, const TCustomerData &Data) {
    auto *report = kp::Create<kp::TKPReport>(Host);
    report->SetName("CustomerReport");
    report->SetTitle("Customers by city");
    report->SetDataSource(Data.Customers);
    report->SetShowProgress(false);
    TReportBuilder b(report);

    kp::TKPBand *header = b.Band(report, kp::TKPBandType::btHeader, 56, "PageHeader");
    header->GetBorders()->SetDrawBottom(true);
    kp::TKPLabel *title = b.Label(header, 0, 0, "Customers by city");
    title->GetFont()->SetSize(14);
    title->GetFont()->SetStyle({kp::TFontStyle::fsBold});
    const int columns[] = {0, 50, 300, 430, 560};
    const char *const names[] = {"No.", "Name", "Customer since", "Credit", "Orders"};
    for (int i = 0; i < 5; ++i)
        b.Label(header, columns[i], 34, names[i])->GetFont()->SetStyle({kp::TFontStyle::fsBold});

    auto *city = kp::Create<kp::TKPGroup>(report);
    city->SetName("CityGroup");
    city->SetParent(report);
    city->SetDataFields("city");
    kp::TKPDBText *cityName =
        b.Field(b.Band(city, kp::TKPBandType::btHeader, 24, "CityHeader"), 0, Data.Customers, "city");
    cityName->GetFont()->SetStyle({kp::TFontStyle::fsBold});
    cityName->SetTop(6);
    kp::TKPBand *detail = b.Band(city, kp::TKPBandType::btDetail, 18, "CustomerRow");
    const char *const fields[] = {"id", "name", "since", "credit", "orders"};
    for (int i = 0; i < 5; ++i)
        b.Field(detail, columns[i], Data.Customers, fields[i]);
    auto *orders = kp::Create<kp::TKPSubDetail>(report);
    orders->SetName("OrderList");
    orders->SetParent(city); // after the customer's row: a sub-detail positioned as a detail

    orders->SetDataSource(Data.Orders);
    kp::TKPBand *order = b.Band(orders, kp::TKPBandType::btDetail, 15, "OrderRow");
    const int orderColumns[] = {70, 170, 330, 430};
    const char *const orderFields[] = {"placed", "item", "quantity", "price"};
    for (int i = 0; i < 4; ++i)
        b.Field(order, orderColumns[i], Data.Orders, orderFields[i], 8);
    b.Band(city, kp::TKPBandType::btFooter, 8, "CityFooter")->GetBorders()->SetDrawTop(true);

    kp::TKPBand *footer = b.Band(report, kp::TKPBandType::btFooter, 24, "PageFooter");
    footer->GetBorders()->SetDrawTop(true);
    // The number of the page being written, and the last one from the store when the page is shown.
    auto *pages = kp::Create<kp::TKPSystemInfo>(report);
    pages->SetName("PageNumbers");
    pages->SetParent(footer);
    pages->SetBounds(0, 4, pages->GetWidth(), pages->GetHeight());
    pages->SetInfo(kp::TKPInfoType::itPagePreview);
    pages->SetText(kp::LS_PageStr + " # " + kp::LS_OfStr + " #");
    return report;
}

inline kp::TKPReport *LoadCustomerReport(kp::TComponent *Host, const std::string &Text) {
    return dynamic_cast<kp::TKPReport *>(kp::TextToComponent(Text, Host, nullptr));
}

} // namespace demo
