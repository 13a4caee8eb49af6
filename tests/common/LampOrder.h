#pragma once

#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "orders/uClasses.h"

// An order as the wizard holds it before its last step when what it holds does not matter: a customer
// of that name and company, the three stages Acknowledge, Build and Ship, one "Lamp L-1" at 5.
inline void FillLampOrder(TOrder& order, const QString& fullName, const QString& company,
                          const QString& customerOrderNo, TDateTime dueDate)
{
    TOrderCustomer& customer = order.EditCustomer();
    customer.FullName = fullName;
    customer.CompanyName = company;
    customer.Salutation = fullName;
    order.CustomerOrderNo = customerOrderNo;
    order.OrderDueDate = dueDate;
    for (const char* stage : {"Acknowledge", "Build", "Ship"})
        order.Chart()->AddStage(QString::fromLatin1(stage), false, 0, 0, QString(), false, false, false, false);
    TOrderItem* item = order.AddItem();
    item->ProductCategory = QStringLiteral("Lamp");
    item->ProductModel = QStringLiteral("L-1");
    item->Quantity = 1;
    item->Price = 5;
}
