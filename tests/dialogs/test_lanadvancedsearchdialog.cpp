/*
 * Drives the dialog that asks for the first and last address of a network search, by typing,
 * clicks and Escape, and checks both the fields and the search options the view model makes from
 * them. The two are bound both ways: a valid typed address goes to the view model, and a change in
 * the view model is written to its field. An invalid text stays in the field while the options
 * keep the last valid address, so field and options can differ. Calling setVM() again moves the
 * binding to another view model.
 */
#include "dialogs/lanadvancedsearchdialog.h"

#include "devices/landevicesearchoptions.h"
#include "viewmodels/lanadvancedsearchvm.h"

#include "support/guievents.h"
#include "support/offscreenwidgetfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

namespace {

class LANAdvancedSearchDialogTest : public OffscreenWidgetFixture
{
protected:
    void SetUp() override
    {
        OffscreenWidgetFixture::SetUp();
        dialog = showWidget(new LANAdvancedSearchDialog, QSize(421, 100));
        dialog->setVM(&vm);
        startEdit = dialog->findChild<QLineEdit*>(QStringLiteral("editStartIP"));
        endEdit = dialog->findChild<QLineEdit*>(QStringLiteral("editEndIP"));
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use both
        // fields without checking them.
        ASSERT_TRUE(startEdit && endEdit);
    }

    // Replaces the field's text by typing, as a user would.
    static void retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // The first character typed replaces the selection. Each further one is an edit of its
        // own, so the view model also meets the unfinished addresses on the way, such as "127.0.".
        edit->selectAll();
        guievents::typeText(edit, text);
    }

    void click(const char* name)
    {
        auto* button = dialog->findChild<QPushButton*>(QLatin1String(name));
        // ASSERT_NE returns from this helper alone; the test goes on, marked as failed.
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    std::unique_ptr<LANDeviceSearchOptions> options() const
    {
        // The caller owns the options object, so it is wrapped at once. Each call asks the view
        // model again and shows its state at that moment.
        return std::unique_ptr<LANDeviceSearchOptions>(
            static_cast<LANDeviceSearchOptions*>(vm.getSearchOptions()));
    }

    LANAdvancedSearchVM vm;
    LANAdvancedSearchDialog* dialog = nullptr;
    QLineEdit* startEdit = nullptr;
    QLineEdit* endEdit = nullptr;
};

const QHostAddress Localhost(QStringLiteral("127.0.0.1"));

} // namespace

TEST_F(LANAdvancedSearchDialogTest, OkWithoutEditsAcceptsThisHostTwice)
{
    EXPECT_EQ(startEdit->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(endEdit->text(), QStringLiteral("127.0.0.1"));
    click("btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(options()->startAddress(), Localhost);
    EXPECT_EQ(options()->endAddress(), Localhost);
}

TEST_F(LANAdvancedSearchDialogTest, CancelRejects)
{
    click("btnCancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(LANAdvancedSearchDialogTest, EscapeRejects)
{
    // The key goes to the field, as while a user types, and closes the dialog only if it passes on
    // from there.
    guievents::pressKey(startEdit, Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(LANAdvancedSearchDialogTest, AnInvalidStartKeepsTheLastValidOneAndTheEnd)
{
    QSignalSpy errors(&vm, &LANAdvancedSearchVM::errorOccurred);
    retype(startEdit, QStringLiteral("127.0.0.25"));
    EXPECT_EQ(options()->startAddress(), QHostAddress(QStringLiteral("127.0.0.25")));
    EXPECT_EQ(options()->endAddress(), Localhost);
    // Unfinished addresses may already have raised errors during the typing, so the next check
    // looks for an increase and not for a fixed count.
    const int errorsWhileTyping = errors.count();

    // One more digit makes the last part 256: no address.
    startEdit->end(false);
    guievents::typeText(startEdit, QStringLiteral("6"));
    EXPECT_EQ(startEdit->text(), QStringLiteral("127.0.0.256"));
    EXPECT_GT(errors.count(), errorsWhileTyping);
    EXPECT_EQ(errors.last().at(0).toString(), QStringLiteral("Неправильный начальный адрес"));
    // The dialog stays as it was: open, the typed text shown, the cursor at its end.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(startEdit->cursorPosition(), 11);
    EXPECT_EQ(endEdit->text(), QStringLiteral("127.0.0.1"));

    click("btnOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(options()->startAddress(), QHostAddress(QStringLiteral("127.0.0.25")));
    EXPECT_EQ(options()->endAddress(), Localhost);
}

TEST_F(LANAdvancedSearchDialogTest, AnInvalidEndLeavesTheDialogAsItWas)
{
    retype(endEdit, QStringLiteral("127.0.0.300"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(endEdit->text(), QStringLiteral("127.0.0.300"));
    EXPECT_EQ(endEdit->cursorPosition(), 11);
    EXPECT_EQ(startEdit->text(), QStringLiteral("127.0.0.1"));
    // "127.0.0.30" was the last address typed.
    EXPECT_EQ(options()->endAddress(), QHostAddress(QStringLiteral("127.0.0.30")));
    EXPECT_EQ(options()->startAddress(), Localhost);
}

TEST_F(LANAdvancedSearchDialogTest, TypingInsideAnAddressKeepsTheCursorWhereItTypes)
{
    // Written back on every edit, the text would move the cursor to the
    // end after the "1" and give "127.10.0.92".
    retype(startEdit, QStringLiteral("127.0.0.9"));
    startEdit->setCursorPosition(4);
    guievents::typeText(startEdit, QStringLiteral("12"));
    EXPECT_EQ(startEdit->text(), QStringLiteral("127.120.0.9"));
    EXPECT_EQ(startEdit->cursorPosition(), 6);
    EXPECT_EQ(vm.startIP(), QStringLiteral("127.120.0.9"));
    EXPECT_EQ(options()->startAddress(), QHostAddress(QStringLiteral("127.120.0.9")));
}

TEST_F(LANAdvancedSearchDialogTest, FieldsFollowTheViewModelAndARebindDropsTheOldOne)
{
    // A change made by the view model itself is shown in both fields.
    vm.setEndIP(QStringLiteral("127.0.0.9"));
    EXPECT_EQ(endEdit->text(), QStringLiteral("127.0.0.9"));

    LANAdvancedSearchVM other;
    other.setStartIP(QStringLiteral("127.0.0.2"));
    dialog->setVM(&other);
    EXPECT_EQ(startEdit->text(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(endEdit->text(), QStringLiteral("127.0.0.1"));
    retype(endEdit, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(other.endIP(), QStringLiteral("127.0.0.3"));
    // Typing after the rebind must reach the new view model alone.
    EXPECT_EQ(vm.endIP(), QStringLiteral("127.0.0.9"));
    // The old view model's announcements no longer reach the fields.
    vm.setStartIP(QStringLiteral("127.0.0.7"));
    EXPECT_EQ(startEdit->text(), QStringLiteral("127.0.0.2"));
}
