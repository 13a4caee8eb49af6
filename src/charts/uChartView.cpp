/*
 * Gives the image view that shows the order chart a keyboard and an accessibility tree. It holds a
 * reference to the main window's chart pointer, and followChart resets the key stage whenever that
 * pointer or its stage count changes, so each entry point calls it before reading m_keyStage. Keys
 * and clicks move the key stage; Space, Enter and E are turned into the same mouseDoubleClicked
 * signal a real double-click emits, at the centre of the stage box or envelope. A factory
 * installed once gives screen readers a list whose per-stage children are made on demand and
 * registered with QAccessible.
 */
#include "charts/uChartView.h"

#include "charts/uStateCharts.h"
#include "core/DateTimeUtils.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QWindow>

// An index out of range gives an empty string. The state words follow the status line's
// precedence, done before overdue before in progress, and the e-mail note is added whatever the
// state.
QString StageDescription(const TGraphicalStateChart& chart, int index)
{
    if (index < 0 || index >= chart.Stages.size())
        return QString();
    const TGraphicalState& stage = *chart.Stages.at(index);
    QStringList parts{QStringLiteral("Stage %1 of %2").arg(index + 1).arg(chart.Stages.size()), stage.Text};
    const bool previousDone = index == 0 || chart.Stages.at(index - 1)->Completed;
    if (stage.Completed)
        parts << QStringLiteral("done on ") + FormatDateTime(QStringLiteral("dd mmm yyyy"), stage.CompletedDate);
    else if (stage.Overdue)
        parts << QStringLiteral("overdue");
    else if (previousDone)
        parts << QStringLiteral("in progress");
    else
        parts << QStringLiteral("not started");
    if (stage.Emailed)
        parts << QStringLiteral("customer e-mailed");
    return parts.join(QStringLiteral(", "));
}

// A null chart and an empty one read alike; 2 of 5 completed stages give "2 of 5 stages done".
QString ChartDescription(const TGraphicalStateChart* chart)
{
    if (!chart || chart->Stages.isEmpty())
        return QStringLiteral("No order selected");
    int done = 0;
    for (const TGraphicalState* stage : chart->Stages)
        done += stage->Completed ? 1 : 0;
    return QStringLiteral("%1 of %2 stages done").arg(done).arg(chart->Stages.size());
}

namespace {

// One stage of the chart: a child without an object of its own, standing for an index of the view.
class TStageAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The view is held by QPointer, so a destroyed view makes this interface invalid instead of
    // dangling.
    TStageAccessible(TChartView* view, int index) : m_view(view), m_index(index) {}

    bool isValid() const override
    {
        // The index is checked against the current stage count, since the chart can change or
        // shrink while a reader keeps this interface.
        return m_view && m_view->Chart() && m_index < m_view->Chart()->Stages.size();
    }
    // No QObject of its own: the parent's id table decides when this interface is deleted.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // Only the Name is answered; the other texts stay empty.
        if (!isValid() || t != QAccessible::Name)
            return QString();
        return StageDescription(*m_view->Chart(), m_index);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // BoxRect is in view coordinates and is mapped to the screen coordinates the accessibility
        // API expects.
        const QRect box = m_view->Chart()->Stages.at(m_index)->BoxRect.toQRect();
        return QRect(m_view->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool keyed = m_view->KeyStage() == m_index;
        s.focusable = true;
        s.selectable = true;
        s.checkable = true;
        // Checked follows completion; selected marks the key stage, and focused needs the view to
        // hold the focus as well.
        s.checked = m_view->Chart()->Stages.at(m_index)->Completed;
        s.selected = keyed;
        s.focused = keyed && m_view->hasFocus();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    static QString emailAction() { return QStringLiteral("Send e-mail"); }
    QStringList actionNames() const override
    {
        // Toggle and press are always offered; the e-mail action only where the stage has an
        // envelope prompt.
        QStringList names{toggleAction(), pressAction()};
        if (isValid() && m_view->Chart()->Stages.at(m_index)->EmailPrompt)
            names << emailAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (!isValid() || !actionNames().contains(name))
            return;
        // The tick may ask questions in a modal window: it runs after the reader's call has returned.
        QPointer<TChartView> view = m_view;
        // Index and view are copied into the lambda because this interface may be deleted before
        // the queued call runs; the QPointer test skips the call once the view is gone.
        const int index = m_index;
        const bool email = name == emailAction();
        QMetaObject::invokeMethod(
            m_view,
            [view, index, email] {
                if (!view)
                    return;
                if (email)
                    view->ActivateEnvelope(index);
                else
                    view->ActivateStage(index);
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        // The same keys keyPressEvent answers: E for the envelope, Space for toggle and press.
        if (name == emailAction())
            return {QStringLiteral("E")};
        return {QStringLiteral("Space")};
    }

private:
    QPointer<TChartView> m_view;
    int m_index;
};

class TChartAccessible : public QAccessibleWidget
{
public:
    explicit TChartAccessible(TChartView* view) : QAccessibleWidget(view, QAccessible::List), m_view(view) {}
    // The child interfaces were registered here, so their ids are released with the parent.
    ~TChartAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return m_view->Chart() ? int(m_view->Chart()->Stages.size()) : 0; }
    QAccessibleInterface* child(int index) const override
    {
        // Children are made on first request and their ids kept, so the same index always gives
        // the same interface. Entries beyond a shrunk chart stay in the table but are refused by
        // the range check.
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const QAccessible::Id id = m_children.value(index))
            return QAccessible::accessibleInterface(id);
        auto* stage = new TStageAccessible(m_view, index);
        m_children.insert(index, QAccessible::registerAccessibleInterface(stage));
        return stage;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_children.cbegin(); it != m_children.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < childCount() ? it.key() : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Screen coordinates come in; the first stage box containing the point wins.
        const QPoint local = m_view->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (m_view->Chart()->Stages.at(i)->BoxRect.Contains(local))
                return child(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        // With no key stage, child(-1) gives null, so focus stays on the list itself.
        return m_view->hasFocus() ? child(m_view->KeyStage()) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        // The count summary is given only when no description was set on the widget.
        if (t == QAccessible::Description && m_view->accessibleDescription().isEmpty())
            return ChartDescription(m_view->Chart());
        return QAccessibleWidget::text(t);
    }

private:
    TChartView* m_view;
    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface* chartAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TChartView") && object && object->isWidgetType())
        return new TChartAccessible(static_cast<TChartView*>(object));
    return nullptr;
}

// Nothing is sent while no assistive technology is active or without a stage index.
void notifyReaders(TChartView* view, QAccessible::Event type, int index)
{
    if (!QAccessible::isActive() || index < 0)
        return;
    QAccessibleEvent event(view, type);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

} // namespace

TChartView::TChartView(TGraphicalStateChart*& shownChart, QWidget* parent, const QString& name)
    : TImage32View(parent, name), m_chart(shownChart)
{
    // The static initialiser runs once per process, so the factory is installed once however many
    // views are made.
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // StrongFocus lets both Tab and a click bring the keys here.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Order progress"));
}

// A change is seen by pointer identity and stage count. The key stage becomes the first open
// stage, the last one when all are done, or -1 with no chart: [done, done, open, open] gives 2,
// three done stages give 2.
void TChartView::followChart()
{
    const int stages = m_chart ? int(m_chart->Stages.size()) : -1;
    if (m_chart == m_followed && stages == m_followedStages)
        return;
    m_followed = m_chart;
    m_followedStages = stages;
    m_keyStage = stages > 0 ? stages - 1 : -1;
    for (int i = 0; i < stages; ++i) {
        if (!m_chart->Stages.at(i)->Completed) {
            m_keyStage = i;
            break;
        }
    }
}

int TChartView::KeyStage()
{
    followChart();
    return m_keyStage;
}

void TChartView::SetKeyStage(int index)
{
    followChart();
    if (!m_chart || m_chart->Stages.isEmpty())
        return;
    // Clamped, so Left at stage 0 or Right at the last stage lands on the same index and returns
    // without a signal.
    index = qBound(0, index, int(m_chart->Stages.size()) - 1);
    if (index == m_keyStage)
        return;
    m_keyStage = index;
    const QRect box = m_chart->Stages.at(index)->BoxRect.toQRect();
    // The view's parent is the scroll area's viewport; the margins of half the box plus 4 pixels
    // bring the whole box into view.
    if (auto* scroll = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        scroll->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + 4, box.height() / 2 + 4);
    update();
    emit keyStageChanged(index);
    notifyReaders(this, QAccessible::Focus, index);
}

bool TChartView::ActivateEnvelope(int index)
{
    followChart();
    if (!m_chart || index < 0 || index >= m_chart->Stages.size())
        return false;
    const TGraphicalState* stage = m_chart->Stages.at(index);
    const QRect envelope = stage->EmailIconRect.toQRect();
    // False for a stage without a prompt or with an empty icon rectangle, so keyPressEvent hands E
    // on.
    if (!stage->EmailPrompt || envelope.isEmpty())
        return false;
    SetKeyStage(index);
    emit mouseDoubleClicked(envelope.center());
    update();
    return true;
}

void TChartView::ActivateStage(int index)
{
    followChart();
    if (!m_chart || index < 0 || index >= m_chart->Stages.size()) {
        // Off every stage, as a double-click on the empty chart: the handler asks for an order.
        emit mouseDoubleClicked(QPoint(-1, -1));
        return;
    }
    // The key stage moves first, so the focus frame sits on the stage being ticked.
    SetKeyStage(index);
    emit mouseDoubleClicked(m_chart->Stages.at(index)->BoxRect.toQRect().center());
    update();
    // Readers hear the stage's new state (the chart may have gone with its order meanwhile).
    if (!QAccessible::isActive() || !m_chart || index >= m_chart->Stages.size())
        return;
    QAccessibleInterface* self = QAccessible::queryAccessibleInterface(this);
    if (QAccessibleInterface* stage = self ? self->child(index) : nullptr) {
        QAccessible::State changed;
        // The event names checked as the state that changed; readers read its new value from the
        // stage.
        changed.checked = true;
        QAccessibleStateChangeEvent event(stage, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void TChartView::paintEvent(QPaintEvent* event)
{
    TImage32View::paintEvent(event);
    // The frame shows only with focus: around the key stage grown by 6 pixels, or around the whole
    // view without a valid key stage.
    if (!hasFocus())
        return;
    followChart();
    QRect frame = rect();
    if (m_keyStage >= 0 && m_chart && m_keyStage < m_chart->Stages.size())
        frame = m_chart->Stages.at(m_keyStage)->BoxRect.toQRect().adjusted(-6, -6, 6, 6);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 3));
    p.setBrush(Qt::NoBrush);
    // Inset by half the 3-pixel pen so the stroke lies wholly inside the frame rectangle.
    p.drawRoundedRect(QRectF(frame).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
}

void TChartView::keyPressEvent(QKeyEvent* event)
{
    followChart();
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        SetKeyStage(m_keyStage - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        SetKeyStage(m_keyStage + 1);
        break;
    case Qt::Key_Home:
        SetKeyStage(0);
        break;
    case Qt::Key_End:
        // Without a chart SetKeyStage(0) returns at once.
        SetKeyStage(m_chart ? int(m_chart->Stages.size()) - 1 : 0);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Modified Space or Enter is left to the base class, so shortcuts on those keys still
        // reach it.
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            TImage32View::keyPressEvent(event);
            return;
        }
        ActivateStage(m_keyStage);
        break;
    case Qt::Key_E:
        // The envelope's key; a stage without one leaves the key to others.
        if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
            !ActivateEnvelope(m_keyStage)) {
            TImage32View::keyPressEvent(event);
            return;
        }
        break;
    default:
        TImage32View::keyPressEvent(event);
        return;
    }
    // Only keys this view handled are accepted; the rest went to the base class above.
    event->accept();
}

void TChartView::mousePressEvent(QMouseEvent* event)
{
    // The keys carry on from the stage clicked; the click itself ticks nothing.
    followChart();
    if (m_chart) {
        const QPoint at = event->position().toPoint();
        // Every stage is tested; if boxes overlap, the last one containing the point becomes the
        // key stage.
        for (int i = 0; i < m_chart->Stages.size(); ++i)
            if (m_chart->Stages.at(i)->BoxRect.Contains(at))
                SetKeyStage(i);
    }
    TImage32View::mousePressEvent(event);
}

void TChartView::focusInEvent(QFocusEvent* event)
{
    TImage32View::focusInEvent(event);
    update();
    // Listeners learn the key stage again each time the focus returns.
    if (KeyStage() >= 0)
        emit keyStageChanged(m_keyStage);
}

void TChartView::focusOutEvent(QFocusEvent* event)
{
    TImage32View::focusOutEvent(event);
    // Repaints so the focus frame goes away.
    update();
}
