// The file list of the settings panel: the names of the device sets, the name
// field Edit1 and the buttons that delete, rename and reorder sets. Every name
// passes the name rule before a file is touched.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <algorithm>

#include "input/device_set_file.h"
#include "input/device_set_name.h"
#include "ui/dialogs.h"
#include "ui/form.h"
#include "ui/virtual_keys.h"
#include "ui/widgets.h"

namespace {

namespace ds = morvek::deviceset;

// True when any item shows exactly this text. The comparison is case-sensitive, so "Line" and
// "line" count as different items. An empty list yields false.
bool listHas(const QListWidget* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text) return true;
    return false;
}

// An index outside 0..count-1, such as -1 or count, clears both the selection and the current row,
// so selectedFileListIndex then reports -1. On an empty list every index takes this branch.
void selectIndex(QListWidget* list, int index) {
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return;
    }
    list->setCurrentRow(index);
}

// The name checked by the rule; a refused name is reported and yields nothing.
std::optional<QString> checkedName(TForm2& form, const QString& raw) {
    // The name returned is the trimmed one, so "  A  " comes back as "A". Callers build paths from
    // it, not from the raw text.
    const ds::NameCheck check = ds::checkName(raw);
    if (!check.ok()) {
        form.dialogs().showMessage(ds::nameProblemMessage(check));
        return std::nullopt;
    }
    return check.name;
}

}  // namespace

int TForm2::selectedFileListIndex() const {
    const int row = ListView1->currentRow();
    // A current row alone is not enough, because clearing the selection can leave a current row
    // behind. The row must also be selected, or the result is -1.
    if (row < 0 || !ListView1->item(row) || !ListView1->item(row)->isSelected()) return -1;
    return row;
}

void TForm2::AddFileListItem(const QString& name) { ListView1->addItem(name); }

void TForm2::SwapFileListItems(int first, int second) {
    const int count = ListView1->count();
    // Only the texts are exchanged and the items stay where they are. An index out of range on
    // either side makes the call do nothing.
    if (first < 0 || second < 0 || first >= count || second >= count) return;
    const QString text = ListView1->item(first)->text();
    ListView1->item(first)->setText(ListView1->item(second)->text());
    ListView1->item(second)->setText(text);
}

void TForm2::MoveFileListItemToTop() {
    const int index = selectedFileListIndex();
    // Index 0 (already on top) and -1 (nothing selected) both do nothing. Otherwise the item is
    // taken out and a new one with its text goes in at row 0, so rows A,B,C with C selected become
    // C,A,B with C selected.
    if (index <= 0) return;
    QListWidgetItem* item = ListView1->takeItem(index);
    const QString text = item->text();
    delete item;
    ListView1->insertItem(0, text);
    selectIndex(ListView1, 0);
}

void TForm2::ListDeviceSetsInFolder() {
    QDir folder(dataDir());
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Readable, QDir::Time);
    for (const QFileInfo& file : files) {
        const QString name = file.completeBaseName();
        // Skips a file whose name is not exactly the base name plus ".txt". For example, "A.TXT"
        // gives base "A", whose file name "A.txt" differs.
        if (file.fileName() != ds::fileNameOf(name)) continue;
        const ds::NameCheck check = ds::checkName(name);
        // A name the rule refuses, a name that trimming would change, or a name already listed is
        // left out. Each listed name therefore maps back to the same path.
        if (!check.ok() || check.name != name || listHas(ListView1, name)) continue;
        // Only files that read back fully as a set are listed. A file that fails to load stays in
        // the folder but not in the list.
        if (ds::readFile(file.filePath()).outcome != ds::LoadOutcome::Loaded) continue;
        AddFileListItem(name);
    }
}

void TForm2::BtnDeleteClick(QObject*) {
    // Both a name in Edit1 and a selected row are needed. The file deleted is the one named by
    // Edit1, not by the selected row.
    if (Edit1->text().isEmpty() || selectedFileListIndex() < 0) {
        dialogs().showMessage(QStringLiteral("削除する項目を選択してください。"));
        return;
    }
    const auto name = checkedName(*this, Edit1->text());
    if (!name) return;
    const QString path = deviceSetPath(*name);
    const QString fileName = ds::fileNameOf(*name);
    // isFile is false both for a missing path and for a folder of that name, so neither reaches
    // the confirmation.
    if (!QFileInfo(path).isFile()) {
        dialogs().showMessage(QStringLiteral("ファイルが見つかりません: ") + fileName);
        return;
    }
    if (!dialogs().askYesNo(*name + QStringLiteral(" を削除しますか？"))) return;
    QFile file(path);
    if (file.remove()) {
        // The loop runs backward so that takeItem does not shift rows still to be visited, and it
        // removes every row with that name.
        for (int i = ListView1->count() - 1; i >= 0; --i)
            if (ListView1->item(i)->text() == *name) delete ListView1->takeItem(i);
        dialogs().showMessage(QStringLiteral("削除しました。"));
    } else {
        dialogs().showMessage(QStringLiteral("削除に失敗しました: ") + file.errorString());
    }
    // Label11 is cleared when it shows this name, whether or not the removal succeeded.
    if (Label11->text() == *name) Label11->clear();
    Edit1->clear();
    ListView1->setFocus();
}

void TForm2::BtnRenameClick(QObject*) {
    const int index = selectedFileListIndex();
    if (index < 0) {
        dialogs().showMessage(QStringLiteral("変更するファイルを選択してください。"));
        return;
    }
    const QString oldName = ListView1->item(index)->text();
    const QString newRaw = Edit1->text().trimmed();
    if (newRaw.isEmpty()) {
        dialogs().showMessage(QStringLiteral("新しいファイル名を入力してください。"));
        return;
    }
    const auto newName = checkedName(*this, newRaw);
    if (!newName) return;
    // Case is ignored, so renaming "Line" to "LINE" is refused as the same name.
    if (oldName.compare(*newName, Qt::CaseInsensitive) == 0) {
        dialogs().showMessage(QStringLiteral("同じ名前です。"));
        return;
    }
    // The old name passes the rule too before its path is built.
    const auto oldChecked = checkedName(*this, oldName);
    if (!oldChecked) return;
    const QString newPath = deviceSetPath(*newName);
    // exists() follows a link, so a link whose target is gone reads as absent; isSymLink catches
    // that case.
    if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink()) {
        dialogs().showMessage(QStringLiteral("同名のファイルがすでに存在します。"));
        return;
    }
    const QString oldPath = deviceSetPath(*oldChecked);
    // When no file has the old name, nothing on disk changes and only the list text is renamed.
    if (QFileInfo::exists(oldPath)) {
        // QFile::rename never replaces an existing file.
        QFile file(oldPath);
        if (!file.rename(newPath)) {
            dialogs().showMessage(QStringLiteral("変更に失敗しました: ") + file.errorString());
            return;
        }
    }
    ListView1->item(index)->setText(*newName);
    dialogs().showMessage(QStringLiteral("ファイル名を変更しました。"));
    // Label11 follows the rename only when it showed the old name and Edit1 still holds text.
    if (Label11->text() == oldName && !Edit1->text().isEmpty()) {
        Label11->setText(*newName);
        ListView1->setFocus();
    }
}

void TForm2::BtnUpClick(QObject*) {
    // Moves act only while the list or Edit1 has the focus.
    if (!ListView1->hasFocus() && !Edit1->hasFocus()) return;
    const int index = selectedFileListIndex();
    if (index <= 0) return;
    SwapFileListItems(index, index - 1);
    selectIndex(ListView1, index - 1);
}

void TForm2::BtnDownClick(QObject*) {
    if (!ListView1->hasFocus() && !Edit1->hasFocus()) return;
    const int index = selectedFileListIndex();
    // The last row and no selection both stay put. With 3 rows, index 2 is refused.
    if (index < 0 || index >= ListView1->count() - 1) return;
    SwapFileListItems(index, index + 1);
    selectIndex(ListView1, index + 1);
}

void TForm2::ListView1ItemClick(QObject*) {
    const int index = selectedFileListIndex();
    if (index < 0) return;
    // Clicking a row copies its name into Edit1 and lifts that row to the top.
    Edit1->setText(ListView1->item(index)->text());
    MoveFileListItemToTop();
}

void TForm2::ListView1KeyDown(QObject*, quint16& Key, QChar&, Qt::KeyboardModifiers) {
    // Only Return acts. The cursor is then put at the end of the name, so typing appends to it.
    if (Key != vk::Return) return;
    const int index = selectedFileListIndex();
    if (index < 0) return;
    Edit1->setText(ListView1->item(index)->text());
    MoveFileListItemToTop();
    Edit1->setFocus();
    Edit1->setCursorPosition(static_cast<int>(Edit1->text().size()));
}

void TForm2::ListView1Enter(QObject*) {
    const MonitorState& s = State();
    control<StyledButton>(QStringLiteral("BtnUp"))->setText(QStringLiteral("File List　　移動上"));
    control<StyledButton>(QStringLiteral("BtnDown"))->setText(QStringLiteral("File List　　移動下"));
    // BtnAdd is relabelled only when neither open mode nor save mode is on. The up and down labels
    // change in every case.
    if (s.OpenMode == 0 && s.SaveMode == 0)
        control<StyledButton>(QStringLiteral("BtnAdd"))->setText(QStringLiteral("File List　　追加"));
    selectIndex(ListView1, 0);
}

void TForm2::ListView1Exit(QObject*) { selectIndex(ListView1, -1); }

void TForm2::Edit1Enter(QObject*) { selectIndex(ListView1, 0); }

void TForm2::Edit1Exit(QObject*) {
    selectIndex(ListView1, -1);
    control<StyledButton>(QStringLiteral("BtnUp"))->setText(QStringLiteral("移動上"));
    control<StyledButton>(QStringLiteral("BtnDown"))->setText(QStringLiteral("移動下"));
}

void TForm2::Edit1Change(QObject*) {
    const MonitorState& s = State();
    const bool fileMode = s.OpenMode == 1 || s.SaveMode == 1;
    // This runs on every text change. BtnADD turns pale blue in open or save mode and grey
    // otherwise.
    ChangeFillColor(QStringLiteral("BtnADD"), fileMode ? MonitorState::ColorPaleBlue : MonitorState::ColorGrey, 0);
}

void TForm2::Edit1KeyDown(QObject*, quint16& Key, QChar&, Qt::KeyboardModifiers) {
    const MonitorState& s = State();
    // Return runs the add button only in open or save mode, and Key is zeroed once that has run.
    if (Key != vk::Return || (s.OpenMode == 0 && s.SaveMode == 0)) return;
    BtnAddClick(control<StyledButton>(QStringLiteral("BtnAdd")));
    Key = 0;
}

void TForm2::wireDeviceSetHandlers() {
    using Key = quint16;
    // Wraps a member key handler in a callable bound to this, so each onKeyDown call below takes
    // one line.
    auto keyDown = [this](void (TForm2::*handler)(QObject*, Key&, QChar&, Qt::KeyboardModifiers)) {
        return [this, handler](QObject* s, Key& k, QChar& c, Qt::KeyboardModifiers m) { (this->*handler)(s, k, c, m); };
    };
    auto button = [this](const char* name) { return control<StyledButton>(QString::fromLatin1(name)); };
    const std::pair<const char*, void (TForm2::*)(QObject*)> clicks[] = {
        {"BtnDelete", &TForm2::BtnDeleteClick}, {"BtnRename", &TForm2::BtnRenameClick},
        {"BtnUp", &TForm2::BtnUpClick},         {"BtnDown", &TForm2::BtnDownClick},
        {"BtnAdd", &TForm2::BtnAddClick},       {"BCAN", &TForm2::BCANClick},
        {"DSET", &TForm2::DSETClick},           {"DOPEN", &TForm2::DOPENClick},
        {"DSAVE", &TForm2::DSAVEClick},
    };
    for (const auto& [name, handler] : clicks)
        onClick(button(name), [this, handler = handler](QObject* s) { (this->*handler)(s); });
    connect(ListView1, &QListWidget::itemClicked, this,
            [this] { dispatch([this] { ListView1ItemClick(ListView1); }); });
    onKeyDown(ListView1, keyDown(&TForm2::ListView1KeyDown));
    onEnter(ListView1, [this](QObject* s) { ListView1Enter(s); });
    onExit(ListView1, [this](QObject* s) { ListView1Exit(s); });
    onEnter(Edit1, [this](QObject* s) { Edit1Enter(s); });
    onExit(Edit1, [this](QObject* s) { Edit1Exit(s); });
    onChange(Edit1, [this](QObject* s) { Edit1Change(s); });
    onKeyDown(Edit1, keyDown(&TForm2::Edit1KeyDown));
    // The sets saved in earlier runs are listed from the start.
    ListDeviceSetsInFolder();
}
