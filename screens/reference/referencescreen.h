#pragma once

#include "ui/inputrules.h"
#include "ui/maskeddateedit.h"
#include "ui/screenhost.h"
#include "ui/screenrequests.h"
#include "ui/session.h"

#include <QPixmap>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <optional>
#include <vector>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;

namespace zolb::store { class DataSource; }

namespace zolb::screens {

class RecordNavigator;

// One row of a maintenance screen: caption, display box Text1(box) and its editing box.
struct ReferenceField {
    int box;
    const char *caption;
    const char *field;  // stored field
    const char *bound;  // the name the display box is bound as
    int maxLength;      // 0: a masked date box is the editing box (MaskEdBox1, then MaskEdBox2...)
    bool optionalDate = false; // a date box that may be left empty (not recorded)
};

// What sets one maintenance screen apart from the others.
struct ReferenceDesign {
    ui::ScreenId id;
    const char *caption;          // window caption
    const char *header;           // header band
    const char *navigatorCaption; // caption of Data1
    const char *table;
    const char *keyField;
    const char *keyLabel;         // starts the duplicate-key message
    std::vector<ReferenceField> fields; // top to bottom, in tab order
    bool displayBoxesFollowKeystrokeRule;
    ui::KeystrokeRule::Options dateBoxRule;
    int keptByNew = -1; // an editing box that "nuevo" leaves alone
};

// The shared design of the drivers, vehicles and contracting-party screens: browse the whole
// table, enter a new or changed record, delete, search, and create a record the issue screen asks for.
class ReferenceScreen : public QWidget, public ui::ReferenceMaker, public ui::RecordShower
{
    Q_OBJECT

public:
    enum class EntryMode { New, Modify };

    ReferenceScreen(ui::Session &session, const ReferenceDesign &design, QWidget *parent = nullptr);

    // Puts the screen into entry of a new record (the action of its "nuevo" button).
    void startNewRecord();
    // Entry of a new record for the issue screen, with the key it did not find in the editing box of the
    // request's key field. The record saved, or the cancel, is handed back to receiver, and only to it.
    void serveRequest(const ui::ReferenceRequest &request, ui::IssueHandBack &receiver) override;
    // The editing box Text2(index).
    QLineEdit *editingBox(int index) const;
    bool isServingIssue() const { return m_issue != nullptr; }

    QLineEdit *displayBox(int index) const { return m_display.value(index); }
    // The first date box, MaskEdBox1; dateBoxFor() gives the box of any date field.
    ui::MaskedDateEdit *dateBox() const { return m_dateBox; }
    ui::MaskedDateEdit *dateBoxFor(int box) const { return m_dateBoxes.value(box); }
    // Shows the first record whose key field holds key; false when none does, or while a record is entered.
    bool showRecord(const QString &key) override;
    store::DataSource *dataSource() const { return m_data; }
    EntryMode entryMode() const { return m_mode; }
    bool isEntering() const { return m_entering; }

protected:
    // How the screen asks for the search value: nothing when the search does not run.
    virtual std::optional<QString> askSearchValue() = 0;
    virtual QString searchField() const = 0;
    // The shared lookup dialog over one field of this screen's table; nothing when it was ended without a name.
    std::optional<QString> askByLookup(const QString &field, const QString &caption);

    // Checks before anything is stored; false keeps the screen in entry.
    virtual bool readyToSave();
    virtual QVariant storedValue(const ReferenceField &field, const QString &text) const;
    virtual void afterNew() {}

    virtual void handBackSaved(ui::IssueHandBack &issue) = 0;
    virtual void handBackCancelled(ui::IssueHandBack &issue) = 0;

    ui::Session &session() const { return m_session; }
    QString text(const char *field) const;

    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QGridLayout *createRows(QWidget *panel);
    QFrame *createNavigation(QWidget *panel);
    QPushButton *pictureButton(QWidget *parent, const char *name, const QString &tooltip, int icon, const QString &text);
    void load();
    void setEntering(bool on);

    void startEditing();
    void deleteRecord();
    void search();
    void save();
    void cancelEntry();
    void leave();
    void rejectTakenKey();
    // Hands the result to the issue screen, closes this one unless it is closing already, ends the service.
    void finishServingIssue(bool saved, bool closeThis);
    void closeThis();

    ui::Session &m_session;
    const ReferenceDesign &m_design;
    store::DataSource *m_data;
    QVector<QLineEdit *> m_display;
    QVector<QLineEdit *> m_edit;
    QVector<QLabel *> m_captions;
    ui::MaskedDateEdit *m_dateBox = nullptr;
    QVector<ui::MaskedDateEdit *> m_dateBoxes; // by box, for the date fields
    QWidget *editorOf(const ReferenceField &field) const;
    QFrame *m_navigation = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    RecordNavigator *m_navigator = nullptr;
    QPixmap m_background;
    EntryMode m_mode = EntryMode::New;
    bool m_entering = false;
    bool m_swallowSave = false;
    bool m_finishing = false;
    ui::IssueHandBack *m_issue = nullptr; // while a record is entered for the issue screen
    QPointer<QObject> m_issueAlive;    // the same screen, to know it is still open
};

} // namespace zolb::screens
