#pragma once

#include <QString>

#include <functional>

class QComboBox;

namespace zolb::screens {

// The edit field of a combo box as the completion sees it: its text, the caret (the start of the
// selection when there is one) and the length of the selection that follows the caret.
struct ComboEditState {
    QString text;
    int caret = 0;
    int selectionLength = 0;
    int chosenEntry = -1;   // set when an entry of the list was selected
    bool openList = false;  // set when the drop-down list is to be shown
};

// The first entry of the list that begins with the prefix, ignoring letter case: its index, or -1.
using FindEntry = std::function<int(const QString &prefix)>;
using EntryText = std::function<QString(int index)>;

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;

// The completion of one key press: changes the state and answers the key the box is to handle,
// 0 when the key is swallowed. A typed character extends the text before the selection and the
// first matching entry completes it, with the completed part selected.
int autoCompleteKey(ComboEditState &state, int key, const FindEntry &find, const EntryText &entry);

// The same on an editable combo box, called before the box handles the key; the box's
// text, caret, selection and list follow the result. A box without an edit field gets the key back.
int AutoCompleteComboBox(QComboBox *combo, int key);

} // namespace zolb::screens
