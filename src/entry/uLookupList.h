#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QLabel;
class QListWidget;
class QTreeWidget;
class QWidget;

// The look-up list beside the wizard's entry fields: filled from a query of one column, counted in
// a small label, driven with Up and Down from the field, and narrowed by prefix patterns.
class TLookupList : public QObject
{
    Q_OBJECT
public:
    TLookupList(QListWidget* list, QLabel* count, QObject* parent = nullptr);

    // "00".."09", "10".."99", ">99".
    static QString CountText(int count);

    // Fills the list with the non-empty values of the statement's first column.
    void Fill(const QString& sql, const QString& parameter, const QString& value);
    // The prefix look-up of a typed field: an empty field lists everything; otherwise the statement
    // runs again with the field's first 254 characters and "%" unless the field equals the pattern
    // in use less its last character.
    void Refresh(const QString& sql, const QString& parameter, const QString& fieldText);
    void ClearPattern() { m_pattern.clear(); }
    QString Pattern() const { return m_pattern; }

    void MoveSelection(int step);
    bool HasSelection() const;
    QString SelectedText() const;
    void ShowBeside(const QRect& geometry);
    void Hide();
    int Count() const;

signals:
    void picked(const QString& text);

private:
    QListWidget* m_list;
    QLabel* m_count;
    QString m_pattern;
};

// The one-row preview of an order as the main window lists it, on the wizard's gradient.
QTreeWidget* MakeOrderPreviewTree(QWidget* parent, const char* name, const QRect& geometry);
