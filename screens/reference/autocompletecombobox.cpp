/*
 * Turns one key press on an editable combo box into an inline completion. autoCompleteKey works
 * only on a plain ComboEditState and two callbacks: find gives the first row whose text starts
 * with a prefix, and entry gives a row's text. AutoCompleteComboBox fills that state from the
 * box's line edit and builds the callbacks over the box's model, column and root index. It then
 * runs the key and writes the text, caret, selection, current entry and open list back to the box.
 * No state survives between calls, since each call reads the edit field again.
 */
#include "screens/reference/autocompletecombobox.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace zolb::screens {

int autoCompleteKey(ComboEditState &state, int key, const FindEntry &find, const EntryText &entry)
{
    // The caret is clamped to the text so left() and truncate() stay inside it; a caret of 9 on
    // "ABC" becomes 3.
    const int s = std::clamp(state.caret, 0, int(state.text.size()));
    const int l = state.selectionLength;
    // Both outputs are reset on every call, so a choice made by an earlier key is never applied
    // again.
    state.chosenEntry = -1;
    state.openList = false;

    if (key >= 32) {
        // The typed character goes at the end of what is not selected, wherever the caret stands.
        const QString prefix = (l != 0 ? state.text.left(s) : state.text) + QChar(char16_t(key));
        state.openList = true;
        const int found = find(prefix);
        if (found >= 0) {
            state.chosenEntry = found;
            state.text = entry(found);
            // The caret stays after the typed prefix and the rest of the entry is selected. For
            // text "ma" plus 'r', the prefix is "mar"; an entry "MARIA" gives caret 3 and
            // selection 2, with the entry's own letter case.
            state.caret = std::min(int(prefix.size()), int(state.text.size()));
            state.selectionLength = int(state.text.size()) - state.caret;
        } else {
            // Without a match the typed text is kept as it is, with nothing selected, but the list
            // still opens.
            state.text = prefix;
            state.caret = int(prefix.size());
            state.selectionLength = 0;
        }
        // Answering 0 keeps the box from inserting the character a second time.
        return 0;
    }
    if (key == kKeyBackspace) {
        state.selectionLength = 0;
        // With a selection, only the completed part goes: "MARIA" with caret 3 and selection 2
        // becomes "MAR". Without one, the last character goes, wherever the caret stands.
        if (l != 0)
            state.text.truncate(s); // the completed part goes
        else if (!state.text.isEmpty())
            state.text.chop(1);
        state.caret = int(state.text.size());
        return 0;
    }
    if (key == kKeyEnter) {
        state.selectionLength = 0;
        state.caret = int(state.text.size());
        // Enter is answered to the caller, with the whole text kept and nothing selected.
        return kKeyEnter;
    }
    // Escape and control combinations have no effect.
    state.caret = s;
    state.selectionLength = 0;
    return 0;
}

int AutoCompleteComboBox(QComboBox *combo, int key)
{
    QLineEdit *edit = combo ? combo->lineEdit() : nullptr;
    if (!edit)
        return key;

    ComboEditState state;
    state.text = edit->text();
    // Following ComboEditState, the caret is the start of the selection when there is one.
    state.caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    state.selectionLength = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;

    QAbstractItemModel *model = combo->model();
    const int column = combo->modelColumn();
    const QModelIndex root = combo->rootModelIndex();
    // An empty model answers -1 before match(), because index(0, ...) would be invalid there;
    // match() without MatchCaseSensitive ignores letter case.
    const FindEntry find = [&](const QString &prefix) {
        if (model->rowCount(root) == 0)
            return -1;
        const QModelIndexList hits = model->match(model->index(0, column, root), Qt::DisplayRole, prefix, 1,
                                                  Qt::MatchStartsWith);
        return hits.isEmpty() ? -1 : hits.first().row();
    };
    const EntryText entry = [&](int row) { return model->index(row, column, root).data(Qt::DisplayRole).toString(); };

    const int result = autoCompleteKey(state, key, find, entry);
    // The popup is opened only when it is not already showing.
    if (state.openList && !combo->view()->isVisible())
        combo->showPopup();
    if (state.chosenEntry >= 0) {
        combo->setCurrentIndex(state.chosenEntry);
        combo->view()->setCurrentIndex(model->index(state.chosenEntry, column, root)); // highlighted in the list too
    }
    // The text is written back first, because setText() moves the cursor and drops the selection
    // that the next lines set.
    if (edit->text() != state.text)
        edit->setText(state.text);
    if (state.selectionLength > 0)
        edit->setSelection(state.caret, state.selectionLength);
    else
        edit->setCursorPosition(state.caret);
    return result;
}

} // namespace zolb::screens
