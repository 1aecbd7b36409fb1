#pragma once

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class TATreeDataCollectionItem;
class TField;
class TMemoryData;

// The base of every specialised editor: the main window loads the record into it, shows it modally
// and writes the record itself, calling BeforeSave and AfterSave inside the save's transaction.
class TFrExtraAbstract : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;

    // Before each show; the record set's current record is in insert or edit state.
    virtual void LoadRecord(TMemoryData& record, bool firstShow) = 0;
    // Inside the transaction after the record's own write; nodeData is null for a new record.
    virtual bool AfterSave(TATreeDataCollectionItem* nodeData);
    // Inside the transaction before the record's own write.
    virtual bool BeforeSave(TATreeDataCollectionItem* nodeData);
    // False for an editor that only edits stored records: a new record is then typed in the grid.
    virtual bool editsNewRecords() const { return true; }

    // Messages of partial failures, listed after the commit when a save step reported false.
    std::unique_ptr<QStringList> FMessages;

    // The label the editor shows for a field of the record (as the user reads it there); empty
    // when it has none of its own and the book's caption for the field serves.
    QString labelOf(const QString& fieldName) const { return m_labels.value(fieldName.toLower()); }

protected:
    void labelField(const QString& fieldName, const QString& label) {
        m_labels.insert(fieldName.toLower(), label);
    }
    // Writes the controls into the record; false when the record refused a value (the user has
    // been told why: by the field itself, or here with the error's text).
    static bool writeRecord(const std::function<void()>& write);
    // A box's text into its field, as the grid writes it: nothing when the text is the field's own,
    // so a save never rewrites (or refuses) a stored value the user left alone; a text longer than
    // the column is refused whole by the field, never cut. The boxes themselves set no length.
    static void writeText(TField* field, const QString& text);
    // However it closes, the editor is left without an active control.
    void done(int result) override;

private:
    QHash<QString, QString> m_labels;
};
