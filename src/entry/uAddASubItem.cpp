/*
 * Runs step two of a four-step order dialog, in which the user adds, edits and removes the items
 * of the given order in memory. Four fields take category, model, price and quantity. One lookup
 * list serves both the category and the model field, and the field that gets focus decides which
 * list it shows. The preview tree is rebuilt from m_order->Items after each change. Its hidden
 * index column links each row back to its item. m_filling hides text set by code from the
 * PendingEntry tracking, and m_rebuilding stops onSelectionChanged from reacting to selection
 * changes made by code.
 */
#include "entry/uAddASubItem.h"

#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"
#include "core/DialogKit.h"
#include "core/Fonts.h"
#include "core/HtmlItemDelegate.h"
#include "core/Prices.h"
#include "core/uOrders.h"
#include "core/uPellomarShow.h"
#include "entry/uLookupList.h"
#include "entry/uOrderStoring.h"
#include "masters/uProductRecords.h"
#include "orders/uClasses.h"
#include "orders/uOrdersTree.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

using namespace DialogKit;

namespace {
// Both end above the row of item buttons.
const QRect kCategoryListPlace(292, 80, 134, 180);
// The model list starts level with the model field at y 132 and still ends at y 260, like the
// category list (80 + 180 = 132 + 128).
const QRect kModelListPlace(292, 132, 134, 128);
// This tree column holds each item's position in m_order->Items as text, and "0" on the order row.
constexpr int kItemIndexColumn = 2;

// Accepts an optional sign and digits with surrounding blanks; "1.5" and "" fail the pattern.
// toInt then rejects values too large for int, such as "99999999999". The out value is written
// only on success and may be null.
bool wholeNumber(const QString& text, int* value)
{
    static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
    if (!integer.match(text).hasMatch())
        return false;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

const QString kQuantityMessage = QStringLiteral("The Product Quantity must be a number (e.g. 9).");
const QString kPriceMessage = QStringLiteral("The Product Price must be a valid number (format 4500.99).");

// Empty when the typed price reads, else why not.
QString priceProblem(const QString& typed, const TPriceText& reading)
{
    // An Unclear reading gets its own message built from the typed text; any other failed reading
    // gets the general format message.
    if (reading.outcome == TPriceText::Unclear)
        return UnclearPriceMessage(QStringLiteral("Product Price"), typed, reading);
    return reading.ok() ? QString() : kPriceMessage;
}
} // namespace

TfrmAddASubItem::TfrmAddASubItem(TOrder* order, const QString& currencySymbol, QWidget* parent)
    : QDialog(parent), m_order(order), m_currency(currencySymbol)
{
    setObjectName(QStringLiteral("frmAddASubItem"));
    setWindowTitle(QStringLiteral("Pellomar Brevanta Lite: New Order - Step 2 of 4"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(454, 594);
    setFont(TahomaFont(8));

    edProductName = Field(this, "edProductName", QRect(40, 80, 240, 18), 255);
    edProductModel = Field(this, "edProductModel", QRect(40, 132, 240, 18), 255);
    lblCurrencySymbol = place<QLabel>(this, "lblCurrencySymbol", currencySymbol, QRect(36, 182, 20, 22));
    lblCurrencySymbol->setFont(TahomaFont(12, true));
    lblCurrencySymbol->setStyleSheet(QStringLiteral("color: rgb(175,175,185);"));
    // Lets eventFilter move focus to the price field when the symbol is clicked.
    lblCurrencySymbol->installEventFilter(this);
    edProductPrice = Field(this, "edProductPrice", QRect(60, 184, 120, 18), 20);
    ElLabel1 = place<QLabel>(this, "ElLabel1", QStringLiteral("(format 4500.99)"), QRect(190, 186, 100, 14));
    ElLabel1->setStyleSheet(QStringLiteral("color: #808080;"));
    edProductQuantity = Field(this, "edProductQuantity", QRect(40, 236, 80, 18), 9);
    // The picture covers the whole dialog. It is drawn only after the four fields exist, because
    // DrawBackground frames their geometry.
    m_picture = place<QLabel>(this, "imgMain2", rect());
    DrawBackground(QStringLiteral("Add a new Order: Add Order Items"), QStringLiteral("2 of 4"));

    lbProducts = place<QListWidget>(this, "lbProducts", kCategoryListPlace);
    lbProducts->setStyleSheet(
        QStringLiteral("QListWidget { border: 1px solid #94A6D4; border-radius: 4px; background: #F4F7FD; }"
                       "QListWidget::item:hover { background: #DAE2F4; }"));
    lblCount = place<QLabel>(this, "lblCount", QStringLiteral("00"), QRect(396, 62, 30, 14));
    lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCount->setStyleSheet(QStringLiteral("color: #94A6D4;"));
    // The lookup starts hidden and is first filled and shown in showEvent.
    m_lookup = new TLookupList(lbProducts, lblCount, this);
    m_lookup->Hide();
    // The same picked signal means a category or a model, depending on which lookup mode is
    // active.
    connect(m_lookup, &TLookupList::picked, this, [this](const QString& text) {
        if (InCategoryLookup)
            pickCategory(text);
        else if (InModelLookup)
            pickModel(text);
    });

    elbtnAddNewSubitem =
        place<QPushButton>(this, "elbtnAddNewSubitem", QStringLiteral("Add Item"), QRect(40, 272, 90, 25));
    elbtnUpdateSubitem = place<QPushButton>(this, "elbtnUpdateSubitem", QStringLiteral("Update Item"),
                                            QRect(140, 272, 90, 25));
    btnRemoveItem =
        place<QPushButton>(this, "btnRemoveItem", QStringLiteral("Remove Item"), QRect(240, 272, 90, 25));
    elbtnUpdateSubitem->setEnabled(false);
    btnRemoveItem->setEnabled(false);

    treeBrevanta = MakeOrderPreviewTree(this, "treeBrevanta", QRect(34, 338, 386, 192));
    treeBrevanta->setRootIsDecorated(true);
    treeBrevanta->setFocusPolicy(Qt::ClickFocus);
    treeBrevanta->setSelectionMode(QAbstractItemView::SingleSelection);
    btnCancel = place<QPushButton>(this, "btnCancel", QStringLiteral("Cancel"), QRect(282, 556, 75, 25));
    btnNext = place<QPushButton>(this, "btnNext", QStringLiteral("Next...>"), QRect(364, 556, 75, 25));
    btnNext->setEnabled(false);
    // No button becomes the default, so Return in a field does only what eventFilter gives it.
    for (QPushButton* b : {elbtnAddNewSubitem, elbtnUpdateSubitem, btnRemoveItem, btnCancel, btnNext})
        b->setAutoDefault(false);

    for (QLineEdit* e : {edProductName, edProductModel, edProductPrice, edProductQuantity}) {
        e->installEventFilter(this);
        // Only user edits mark an unapplied entry; code that fills the fields sets m_filling
        // first.
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                PendingEntry = true;
        });
    }
    // While the category lookup is active, typing narrows it to categories matching the text.
    connect(edProductName, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (InCategoryLookup && !m_filling)
            m_lookup->Refresh(Queries::qryProductCategory, QStringLiteral("p_name"), text);
    });
    connect(elbtnAddNewSubitem, &QPushButton::clicked, this, &TfrmAddASubItem::onAdd);
    connect(elbtnUpdateSubitem, &QPushButton::clicked, this, &TfrmAddASubItem::onUpdate);
    connect(btnRemoveItem, &QPushButton::clicked, this, &TfrmAddASubItem::onRemove);
    connect(btnNext, &QPushButton::clicked, this, &TfrmAddASubItem::onNext);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAddASubItem::reject);
    connect(treeBrevanta, &QTreeWidget::itemSelectionChanged, this, &TfrmAddASubItem::onSelectionChanged);
}

void TfrmAddASubItem::DrawBackground(const QString& heading, const QString& step)
{
    QImage image = Background(size(), heading, step);
    QPainter p(&image);
    Label(p, 38, 64, QStringLiteral("Product Category"), true);
    Label(p, 38, 116, QStringLiteral("Product Model"), true);
    Label(p, 38, 168, QStringLiteral("Price"), true);
    Label(p, 38, 220, QStringLiteral("Quantity"), true);
    for (const QLineEdit* e : {edProductName, edProductModel, edProductPrice, edProductQuantity})
        FieldFrame(p, e->geometry());
    Panel(p, QRect(24, 310, 406, 230), InfoPanel, QStringLiteral("Preview"));
    p.end();
    // lower() keeps the picture behind every control placed before it.
    m_picture->setPixmap(QPixmap::fromImage(image));
    m_picture->lower();
}

void TfrmAddASubItem::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Setup runs on the first show only, so hiding and showing again keeps the user's current
    // entry.
    if (Prepared)
        return;
    rebuildList();
    lblCurrencySymbol->setText(m_currency);
    clearEntry();
    InCategoryLookup = true;
    InModelLookup = false;
    m_lookup->Fill(Queries::qryProductCategory, QStringLiteral("p_name"), QStringLiteral("%"));
    m_lookup->ShowBeside(kCategoryListPlace);
    Prepared = true;
    // In EditMode Next is available at once; otherwise it waits until onAdd adds the first item.
    btnNext->setEnabled(EditMode);
    elbtnAddNewSubitem->setEnabled(true);
    elbtnUpdateSubitem->setEnabled(false);
    btnRemoveItem->setEnabled(false);
    edProductName->setFocus();
}

bool TfrmAddASubItem::HasEntries() const
{
    // reject() asks for confirmation whenever any of these is true.
    return FollowsEarlierSteps || m_itemsChanged || PendingEntry;
}

void TfrmAddASubItem::reject()
{
    if (ConfirmCancelEntries(HasEntries()))
        QDialog::reject();
}

void TfrmAddASubItem::rebuildList()
{
    // clear() and the new rows raise itemSelectionChanged, which onSelectionChanged ignores while
    // this flag is set.
    m_rebuilding = true;
    treeBrevanta->clear();
    auto* top = new QTreeWidgetItem(treeBrevanta);
    top->setText(0, TOrdersTree::OrderCaption(m_order));
    top->setText(1, TOrdersTree::OrderNumberCaption(m_order));
    top->setText(kItemIndexColumn, QStringLiteral("0"));
    // Each row shows category and quantity, plus the line total of price times quantity; for
    // example, price 4.5 and quantity 3 shows 13.5 formatted with the currency.
    for (int i = 0; i < m_order->Items.size(); ++i) {
        const TOrderItem* item = m_order->Items[i];
        auto* row = new QTreeWidgetItem(top);
        row->setText(0, QStringLiteral("<html><font color=\"clGray\">") +
                            THtmlItemDelegate::Escaped(item->ProductCategory) + QStringLiteral(" x ") +
                            QString::number(item->Quantity) + QStringLiteral("</font>"));
        row->setText(1, QStringLiteral("<html><font color=\"clNavy\">") +
                            FormatMoney(item->Price * item->Quantity, m_currency) +
                            QStringLiteral("</font>"));
        row->setText(kItemIndexColumn, QString::number(i));
    }
    treeBrevanta->expandAll();
    m_rebuilding = false;
    // Positions from before the rebuild no longer apply, so no row counts as last selected.
    m_lastSelectedRow = -1;
}

void TfrmAddASubItem::clearEntry()
{
    // Clearing under m_filling does not mark an entry pending; callers reset PendingEntry
    // themselves where needed.
    m_filling = true;
    for (QLineEdit* e : {edProductName, edProductModel, edProductPrice, edProductQuantity})
        e->clear();
    m_filling = false;
    m_lookup->Hide();
}

void TfrmAddASubItem::enterCategory()
{
    // Coming back to the category field keeps the current filter and only shows the list again.
    if (InCategoryLookup) {
        m_lookup->ShowBeside(kCategoryListPlace);
        return;
    }
    InCategoryLookup = true;
    InModelLookup = false;
    m_lookup->Refresh(Queries::qryProductCategory, QStringLiteral("p_name"), edProductName->text());
    m_lookup->ShowBeside(kCategoryListPlace);
}

void TfrmAddASubItem::enterModel()
{
    // Focus returning to the model field does not refill a model list that is already showing.
    if (InModelLookup)
        return;
    InModelLookup = true;
    InCategoryLookup = false;
    m_lookup->ClearPattern();
    // The model list is filled for the category now in the name field, with the typed pattern
    // cleared first.
    m_lookup->Fill(Queries::qryProductModels, QStringLiteral("P_companyname"), edProductName->text());
    m_lookup->ShowBeside(kModelListPlace);
}

void TfrmAddASubItem::leaveLookups()
{
    InCategoryLookup = false;
    InModelLookup = false;
    m_lookup->Hide();
}

void TfrmAddASubItem::pickCategory(const QString& category)
{
    // m_filling keeps the name field's handler from refreshing the category lookup with the picked
    // text. PendingEntry is then set by hand.
    m_filling = true;
    edProductName->setText(category);
    m_filling = false;
    PendingEntry = true;
    m_lookup->ClearPattern();
    InCategoryLookup = false;
    // Switching to model mode before moving focus makes enterModel return early instead of
    // refilling the list just filled.
    InModelLookup = true;
    m_lookup->Fill(Queries::qryProductModels, QStringLiteral("P_companyname"), category);
    m_lookup->ShowBeside(kModelListPlace);
    edProductModel->setFocus();
}

void TfrmAddASubItem::pickModel(const QString& model)
{
    // Set without m_filling, so the change counts as a user entry.
    edProductModel->setText(model);
    leaveLookups();
    TCursor row(Queries::qryProductExtraFields,
                {{"P_ProductModel", model}, {"P_ProductName", edProductName->text()}});
    // A stored price for this model and category fills the price field and jumps to quantity; with
    // none, the user types the price.
    if (row.next()) {
        edProductPrice->setText(FormatPriceField(row.number(0)));
        edProductQuantity->setFocus();
    } else {
        edProductPrice->setFocus();
    }
}

QString TfrmAddASubItem::CheckNewEntry(const QString& category, const QString& price, const QString& quantity)
{
    // Each problem adds one line ending in CRLF, and an empty string means none. An empty quantity
    // gives two lines: the enter prompt and the number message, since wholeNumber rejects "".
    QString lines;
    const QString br = QStringLiteral("\r\n");
    if (category.isEmpty())
        lines += QStringLiteral("Please enter the Product Name.") + br;
    if (price.isEmpty())
        lines += QStringLiteral("Please enter the Product Price.") + br;
    if (quantity.isEmpty())
        lines += QStringLiteral("Please enter the Product Quantity.") + br;
    if (!wholeNumber(quantity, nullptr))
        lines += kQuantityMessage + br;
    if (const QString problem = priceProblem(price, ReadPrice(price)); !problem.isEmpty())
        lines += problem + br;
    return lines;
}

bool TfrmAddASubItem::readPrice(double* price)
{
    const QString typed = edProductPrice->text();
    const TPriceText reading = ReadPrice(typed);
    // The field is replaced by its cleaned text even when the reading fails; the problem is still
    // judged on the text as typed.
    edProductPrice->setText(CleanPriceText(typed));
    if (const QString problem = priceProblem(typed, reading); !problem.isEmpty()) {
        ShowPlainMessage(problem);
        return false;
    }
    *price = reading.value;
    return true;
}

// Repeats the quantity and price checks with their own messages, because onNext calls this without
// CheckNewEntry.
bool TfrmAddASubItem::appendEntry()
{
    int quantity = 0;
    double price = 0;
    if (!wholeNumber(edProductQuantity->text(), &quantity)) {
        ShowPlainMessage(kQuantityMessage);
        return false;
    }
    if (!readPrice(&price))
        return false;
    PendingEntry = false;
    m_itemsChanged = true;
    TOrderItem* item = m_order->AddItem();
    // Zero keys mark an item not yet stored.
    item->OrderItemsID = 0;
    item->ProductID = 0;
    item->StatesID = 0;
    item->Quantity = quantity;
    item->Price = price;
    item->ProductCategory = edProductName->text();
    item->ProductModel = edProductModel->text();
    // For example, quantity 2 at price 10.5 gives a line value of 21.
    item->LineValue = price * quantity;
    item->Chart()->ShowFrame = false;
    // The log records the new item's position, which is the last index after AddItem.
    if (EditMode)
        ItemEditLog << QStringLiteral("Add OrderItem in OrderItemList at: ") +
                           QString::number(m_order->Items.size() - 1);
    return true;
}

void TfrmAddASubItem::onAdd()
{
    // A price of only signs or letters is not empty: it gets the format line alone.
    const QString problems =
        CheckNewEntry(edProductName->text(), edProductPrice->text(), edProductQuantity->text());
    // Cleaning the price text under m_filling keeps it from marking the entry pending.
    m_filling = true;
    edProductPrice->setText(CleanPriceText(edProductPrice->text()));
    m_filling = false;
    if (!problems.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Please check the following information before adding your "
                                        "Subitem:\r\n\r\n\r\n") +
                         problems);
        return;
    }
    if (!appendEntry())
        return;
    rebuildList();
    elbtnUpdateSubitem->setEnabled(false);
    btnRemoveItem->setEnabled(false);
    btnNext->setEnabled(true);
    // PendingEntry is cleared again after clearEntry in case the fields' handlers set it while
    // they were reset.
    clearEntry();
    PendingEntry = false;
    edProductName->setFocus();
}

// Shared by update and remove: the list is rebuilt, the fields empty, and nothing stays selected
// for update or remove.
void TfrmAddASubItem::afterListChange()
{
    m_itemsChanged = true;
    rebuildList();
    elbtnUpdateSubitem->setEnabled(false);
    btnRemoveItem->setEnabled(false);
    PendingEntry = false;
    clearEntry();
    edProductName->setFocus();
}

void TfrmAddASubItem::onUpdate()
{
    int quantity = 0;
    double price = 0;
    // Quantity and price are checked before the selection, so a bad value is reported even with no
    // row selected.
    if (!wholeNumber(edProductQuantity->text(), &quantity)) {
        ShowPlainMessage(kQuantityMessage);
        return;
    }
    if (!readPrice(&price))
        return;
    const QList<QTreeWidgetItem*> selected = treeBrevanta->selectedItems();
    if (selected.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Please select an Order Item."));
        return;
    }
    // With the order row selected nothing changes, but afterListChange still clears the fields.
    if (selected.first()->parent()) {
        // QList::value gives a null pointer for an index out of range, so a stale index changes
        // nothing.
        TOrderItem* item = m_order->Items.value(selected.first()->text(kItemIndexColumn).toInt());
        if (item) {
            item->ProductCategory = edProductName->text();
            item->ProductModel = edProductModel->text();
            item->Price = price;
            item->Quantity = quantity;
            item->LineValue = price * quantity;
        }
    }
    afterListChange();
}

void TfrmAddASubItem::onRemove()
{
    const QList<QTreeWidgetItem*> selected = treeBrevanta->selectedItems();
    if (selected.isEmpty()) {
        ShowPlainMessage(QStringLiteral("Please select an Order Item."));
        return;
    }
    if (selected.first()->parent()) {
        const int index = selected.first()->text(kItemIndexColumn).toInt();
        if (index >= 0 && index < m_order->Items.size()) {
            // The item leaves the list before it is deleted. Later items move up one place, and
            // rebuildList numbers them again.
            TOrderItem* item = m_order->Items.takeAt(index);
            if (EditMode)
                ItemEditLog << QStringLiteral("Remove OrderItemID: ") + QString::number(item->OrderItemsID);
            delete item;
        }
    }
    afterListChange();
}

void TfrmAddASubItem::onSelectionChanged()
{
    if (m_rebuilding)
        return;
    const QList<QTreeWidgetItem*> selected = treeBrevanta->selectedItems();
    if (selected.isEmpty()) {
        elbtnUpdateSubitem->setEnabled(false);
        btnRemoveItem->setEnabled(false);
        PendingEntry = false;
        clearEntry();
        edProductName->setFocus();
        m_lastSelectedRow = -1;
        return;
    }
    QTreeWidgetItem* row = selected.first();
    // Positions count the order row as 0 and item i as i + 1; for example, the item at index 2 is
    // position 3. This is the scheme m_lastSelectedRow keeps.
    const int position = row->parent() ? row->text(kItemIndexColumn).toInt() + 1 : 0;
    if (position == m_lastSelectedRow)
        return;
    // Only unapplied edits to a selected item, shown by Update being enabled, need confirming
    // before another row replaces the fields.
    if (PendingEntry && elbtnUpdateSubitem->isEnabled()) {
        const int answer = ShowMessageBox(
            QStringLiteral(
                "Selecting a new item will cancel your changes which have not \r\nyet been applied.  "
                "Do you want to cancel the pending changes?"),
            mtWarning, mbYesNo);
        if (answer != mrYes) {
            // Selecting the previous row again under m_rebuilding keeps this handler from running
            // on its own change.
            m_rebuilding = true;
            QTreeWidgetItem* top = treeBrevanta->topLevelItem(0);
            QTreeWidgetItem* previous = m_lastSelectedRow <= 0 ? top : top->child(m_lastSelectedRow - 1);
            if (previous)
                treeBrevanta->setCurrentItem(previous);
            m_rebuilding = false;
            return;
        }
        PendingEntry = false;
    }
    // Filling the fields under m_filling and leaving the lookups shows the item without marking it
    // pending.
    if (row->parent()) {
        const TOrderItem* item = m_order->Items.value(row->text(kItemIndexColumn).toInt());
        if (item) {
            m_filling = true;
            edProductName->setText(item->ProductCategory);
            edProductModel->setText(item->ProductModel);
            edProductPrice->setText(FormatPriceField(item->Price));
            edProductQuantity->setText(QString::number(item->Quantity));
            m_filling = false;
            leaveLookups();
        }
        elbtnUpdateSubitem->setEnabled(true);
        btnRemoveItem->setEnabled(true);
    } else {
        elbtnUpdateSubitem->setEnabled(false);
        btnRemoveItem->setEnabled(false);
    }
    m_lastSelectedRow = position;
}

void TfrmAddASubItem::onNext()
{
    // A pending entry with category, model and quantity is offered for adding; its price is
    // checked only in appendEntry, which can refuse it and keep the dialog open.
    if (PendingEntry) {
        const QString category = edProductName->text(), model = edProductModel->text(),
                      quantity = edProductQuantity->text();
        if (!category.isEmpty() && !model.isEmpty() && !quantity.isEmpty()) {
            const int answer =
                ShowMessageBox(QStringLiteral("Add ") + quantity + QStringLiteral(" x ") + category +
                                   QStringLiteral(", ") + model + QStringLiteral(" to this Order ?"),
                               mtConfirmation, mbYesNo);
            if (answer == mrYes) {
                if (!appendEntry())
                    return;
            } else {
                PendingEntry = false;
            }
        } else if (!category.isEmpty() || !model.isEmpty() || !quantity.isEmpty()) {
            const int answer = ShowMessageBox(
                QStringLiteral(
                    "You started to enter the details for a new Order Item but did not complete the "
                    "addition to the Order.  Proceeding to the next stage will cancel any partial "
                    "entries.  Do you want to proceed ?"),
                mtConfirmation, mbYesNo);
            if (answer != mrYes)
                return;
        }
    }
    // At least one item is needed, whether it was added before or just now.
    if (m_order->Items.isEmpty()) {
        ShowPlainMessage(QStringLiteral("You must add one Item to your Order"));
        return;
    }
    done(mrYes);
}

bool TfrmAddASubItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblCurrencySymbol && event->type() == QEvent::MouseButtonRelease) {
        edProductPrice->setFocus();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        // Focus picks the lookup mode. Returning false lets the field still take focus.
        if (watched == edProductName)
            enterCategory();
        else if (watched == edProductModel)
            enterModel();
        else if (watched == edProductPrice || watched == edProductQuantity)
            leaveLookups();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Up and Down in the two text fields move the highlight in the lookup list instead of the
    // cursor.
    if ((watched == edProductName || watched == edProductModel) &&
        (key == Qt::Key_Down || key == Qt::Key_Up)) {
        m_lookup->MoveSelection(key == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    if (watched == edProductName) {
        // Return in an empty category field with nothing highlighted does nothing.
        if (!edProductName->text().isEmpty() || m_lookup->HasSelection()) {
            if (InCategoryLookup && m_lookup->HasSelection())
                pickCategory(m_lookup->SelectedText());
            else
                edProductModel->setFocus();
        }
    } else if (watched == edProductModel) {
        if (InModelLookup && m_lookup->HasSelection())
            pickModel(m_lookup->SelectedText());
        else
            edProductPrice->setFocus();
    } else if (watched == edProductPrice) {
        if (!edProductPrice->text().isEmpty())
            edProductQuantity->setFocus();
    } else if (watched == edProductQuantity) {
        if (!edProductQuantity->text().isEmpty())
            onAdd();
    }
    // Return and Enter are always consumed here, even when they did nothing.
    return true;
}
