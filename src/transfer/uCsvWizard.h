#pragma once

#include "transfer/uCsvImport.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The four pages shared by the customer and product imports: the file, the first row and titles, the
// links of file fields to table columns, and the import run. The two windows say how their file is read.
class TCsvImportWizard : public QDialog
{
    Q_OBJECT
public:
    // noun: "Customer" or "Product", as the page texts name the information.
    TCsvImportWizard(const TImportTarget& target, const QString& noun, QWidget* parent);

    // What the file dialog sets; tests set it directly.
    void SetImportFileName(const QString& fileName);
    // Links a field item to a column (or "(None)") as the drop-down does; a duplicate is refused.
    void SetFieldLink(QTreeWidgetItem* item, const QString& column);
    bool ValidateFieldMappings(bool final);
    void RunImport();

    QStackedWidget* pgcMain;
    QWidget* tabIntroduction;
    QWidget* tabImportStart;
    QWidget* tabSelectFieldMappings;
    QWidget* tabImportFields;
    QLineEdit* txtImportFilename;
    QPushButton* btnBrowse;
    QPushButton* btnIntroductionNext;
    QPushButton* btnIntroductionCancel;
    QTableWidget* sgrdImportStart;
    QCheckBox* chkFirstRowContainsTitles;
    QPushButton* btnImportStartBack;
    QPushButton* btnImportStartNext;
    QTreeWidget* treeFieldMappings;
    QListWidget* lstSampleInformation;
    QPushButton* btnSelectFieldMappingsBack;
    QPushButton* btnSelectFieldMappingsNext;
    QPushButton* btnImport;
    QWidget* panImportDetails;
    QLabel* lblImportingRecordProgress;
    QProgressBar* prgRestore;
    QLabel* lblImportComplete;
    QPushButton* btnImportFieldsBack;
    QPushButton* btnImportFieldsFinish;

    QString ImportFileName;
    TImportRows ImportRows;
    int FirstDataRow = 1;
    bool FirstRowHasTitles = false;
    QStringList ColumnChoices;
    QStringList MappedColumns, MappedCaptions;
    QVector<int> MappedIndexes;

protected:
    // The first rows of the file for the preview, before the row lengths are fixed; lines that give no
    // row are noted in skipped.
    virtual bool readPreview(TImportRows& rows, TSkippedRows& skipped) = 0;
    // The whole file read row by row, so that a large file is never held whole.
    virtual TRowReader rowStream() const = 0;
    // Rows of another length than the first are dropped rather than padded.
    virtual bool dropOtherLengths() const = 0;
    // Text values lose quotes and line breaks (not where the file's values arrive as written).
    virtual bool cleanText() const = 0;
    virtual bool readyForNext() const;
    void updateIntroductionNext();
    // The first page's picture: with the customer import's type panel, or with a note on the file.
    void drawIntroduction(bool withTypePanel, const QString& fileNote = QString());

private:
    void onIntroductionNext();
    void onImportStartNext();
    void onFieldMappingsNext();
    void fillGrid();
    void buildMappingTree();
    void showSamples(QTreeWidgetItem* item);
    void onTreeDoubleClicked(QTreeWidgetItem* item, int column);
    void closeLinkEditor();
    void showImportPage();
    // The progress before the first row is stored.
    void startStoring(int total);
    QLabel* pagePicture(QWidget* page);
    QString unreadableMessage() const;

    TImportTarget m_target;
    QString m_noun;
    QStringList m_offered;
    QLabel* m_introPicture = nullptr;
    QTreeWidgetItem* m_editorItem = nullptr; // the field whose drop-down is open
    bool m_building = false;
};
