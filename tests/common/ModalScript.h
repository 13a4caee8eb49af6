#pragma once

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <functional>
#include <utility>

// Acts inside modal windows as each one comes up, by object name, once each, in the order given.
// A step may also wait until its window is ready: a window that comes back to the top when one opened
// from it closes is on top before the code that opened that one has seen its answer (the closed
// window's loop may still run a tick).
class ModalScript
{
public:
    using Step = std::function<void(QDialog*)>;
    using Ready = std::function<bool(QDialog*)>;
    void on(const QString& name, Step step, Ready ready = {})
    {
        m_steps.append({name, std::move(step), std::move(ready)});
    }
    void run(const std::function<void()>& action)
    {
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || m_next >= m_steps.size() || dialog->objectName() != m_steps[m_next].name ||
                dialog == m_last || (m_steps[m_next].ready && !m_steps[m_next].ready(dialog)))
                return;
            m_last = dialog;
            Step step = m_steps[m_next++].step;
            step(dialog);
        });
        timer.start();
        action();
    }
    int done() const { return int(m_next); }

private:
    struct Entry {
        QString name;
        Step step;
        Ready ready;
    };
    QVector<Entry> m_steps;
    int m_next = 0;
    // Guarded: the next window of the same kind may be given the address of the last one, gone.
    QPointer<QDialog> m_last;
};

// Acts once in the modal window of that name when it comes up. It has a timer of its own, so it also
// reaches a window opened from inside a ModalScript step (whose timer does not fire while it runs).
inline void actInModal(const QString& name, const std::function<void(QDialog*)>& step)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, step] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != name)
            return;
        timer->stop();
        timer->deleteLater();
        step(dialog);
    });
    timer->start();
}

// The title of the file dialog that the action opens; the dialog is cancelled.
inline QString FileDialogTitle(const std::function<void()>& action)
{
    QString title;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            dialog->reject();
        }
    });
    timer.start();
    action();
    return title;
}
