/*
 * Builds two Qt dialogs from plain text structures and turns the way each is closed into a return
 * value. The change table is built and run in separate functions, so it can also be shown without
 * exec(); the list is built, run and read in one function, on the stack. In both, the button box
 * signals lead to accept() or reject(), and the code exec() returns is mapped to the answer. Child
 * widgets get the dialog as their parent and are deleted with it, so the raw pointers here need no
 * delete.
 */
#include "app/choice_dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace selvane::app {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QLabel* wrappedLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

std::unique_ptr<QDialog> makeChangeDialog(QWidget* parent, const ui::ChangeConfirmation& c) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("Dialog_restoreChanges"));
    dialog->setWindowTitle(qs(c.title));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(wrappedLabel(c.heading, dialog.get()));

    auto* table = new QTableWidget(static_cast<int>(c.rows.size()), 3, dialog.get());
    table->setHorizontalHeaderLabels({qs(c.nameColumn), qs(c.nowColumn), qs(c.afterColumn)});
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < static_cast<int>(c.rows.size()); ++r) {
        const ui::ChangeRow& row = c.rows[static_cast<std::size_t>(r)];
        table->setItem(r, 0, new QTableWidgetItem(qs(row.name)));
        // The two value columns differ only in their text: column 1 shows the value now, column 2
        // the value after the change. Both are right-aligned so that digits line up for
        // comparison.
        for (int col : {1, 2}) {
            auto* item = new QTableWidgetItem(qs(col == 1 ? row.now : row.after));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, col, item);
        }
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->resizeColumnsToContents();
    // The name column takes the width that the two value columns leave over.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(table);
    layout->addWidget(wrappedLabel(c.note, dialog.get()));
    layout->addWidget(wrappedLabel(c.question, dialog.get()));

    auto* buttons = new QDialogButtonBox(dialog.get());
    QPushButton* yes = buttons->addButton(qs(c.yesButton), QDialogButtonBox::AcceptRole);
    QPushButton* no = buttons->addButton(qs(c.noButton), QDialogButtonBox::RejectRole);
    // No is the default: Enter does not write to the drive.
    yes->setAutoDefault(false);
    // Set explicitly, because a button box without a default makes its first accept-role button
    // the default when shown, and that would be Yes.
    no->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(520, 360);
    return dialog;
}

bool runChangeDialog(QWidget* parent, const ui::ChangeConfirmation& changes) {
    const std::unique_ptr<QDialog> dialog = makeChangeDialog(parent, changes);
    // Escape and the window's close button end in reject(), so they count as No.
    return dialog->exec() == QDialog::Accepted;
}

std::optional<int> runListDialog(QWidget* parent, const ui::ListChoice& c) {
    QDialog dialog(parent);
    dialog.setWindowTitle(qs(c.title));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(wrappedLabel(c.prompt, &dialog));
    auto* list = new QListWidget(&dialog);
    for (const std::string& item : c.items) list->addItem(qs(item));
    // With the first line preselected, Enter picks it at once. An empty list has no current row:
    // currentRow() stays -1.
    if (list->count() > 0) list->setCurrentRow(0);
    layout->addWidget(list);

    // The other button ends the dialog with its own code.
    constexpr int otherCode = 2;
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* pick = buttons->addButton(qs(c.pickButton), QDialogButtonBox::AcceptRole);
    pick->setDefault(true);
    // An empty caption leaves the button out, and then -1 can't be returned.
    if (!c.otherButton.empty()) {
        // A button with ActionRole emits neither accepted nor rejected from the box, so it needs
        // its own connection to close the dialog.
        QPushButton* other = buttons->addButton(qs(c.otherButton), QDialogButtonBox::ActionRole);
        QObject::connect(other, &QPushButton::clicked, &dialog,
                         [&dialog] { dialog.done(otherCode); });
    }
    buttons->addButton(qs(c.cancelButton), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click is the same as selecting the line and pressing the pick button.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(520, 320);

    const int code = dialog.exec();
    // Code 2 is neither Rejected (0) nor Accepted (1), so the third answer can't be mistaken for a
    // pick or a cancel.
    if (code == otherCode) return -1;
    // Accepting with no current row, as in an empty list, counts as cancelled. That keeps -1 free
    // to mean the other button.
    if (code != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
    return list->currentRow();
}

}  // namespace selvane::app
