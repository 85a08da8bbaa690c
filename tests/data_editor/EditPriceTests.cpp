// The edit price dialog as the editor opens it on a double-clicked row of a data file the test
// holds: the values it shows, the numbers it refuses, what it writes back into the bar, and
// that neither the values nor the texts depend on the locale.
#include "data_editor/DataEditorFixture.h"

#include <clocale>
#include <cstring>

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "fakeserver/handlers/SyntheticHistory.h"
#include "winlib/Dialog.h"

namespace {

using winlib::DialogDriver;

const int kDay = synth::DayNumber(2005, 3, 14);

// Builds one bar from its prices and volume. The tests later compare the bar's time and changed
// fields to what this bar held, so those two fields keep whatever a freshly declared PERIODE
// holds.
PERIODE Bar(int day, float open, float high, float low, float close, int volume, int lineOffset)
{
    PERIODE bar;
    bar.day = day;
    bar.open = open;
    bar.high = high;
    bar.low = low;
    bar.close = close;
    bar.volume = volume;
    bar.lineOffset = lineOffset;
    return bar;
}

// A data file object of three bars, as if loaded from a file.
void MakeFile(CExportDataFile& file)
{
    // Fills the object directly rather than loading a file, so RunEditorOnFile edits these three
    // bars in memory. The two strcpy calls need the texts to fit the symbol and name buffers.
    file.m_format = FORMAT_ASCII_COMMA;
    std::strcpy(file.m_symbolInfo.symbol, "Z1300");
    std::strcpy(file.m_symbolInfo.name, "Synthetic 1300");
    // The first high, 12345.678f, has more digits than the dialog shows ("12345.7"). The first
    // test uses it to show that an untouched price keeps its bits. The offsets 0, 40 and 80 let
    // the tests see that an edit leaves lineOffset alone.
    file.m_bars = {Bar(kDay, 10.5f, 12345.678f, 9.25f, 11.0f, 1000, 0),
                   Bar(kDay + 1, 11.0f, 12.0f, 10.0f, 11.5f, 2000, 40),
                   Bar(kDay + 2, 11.5f, 13.0f, 11.0f, 12.5f, 3000, 80)};
}

// Compares the two floats byte for byte, so the check is stricter than ==. A price rounded through
// the dialog's shown text, even by its last bit, fails it.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// True while a modal dialog is current and not yet ended. After a refused OK it shows that the
// edit dialog is still running.
bool IsOpenModal()
{
    CDialog* current = CDialog::CurrentModal();
    return current && !current->IsModalEnded();
}

TEST_F(DataEditorTest, EditPriceShowsTheBarRefusesWhatIsNoNumberAndKeepsUntouchedPricesExact)
{
    CExportDataFile file;
    MakeFile(file);
    // A copy taken before the edit, to check afterwards the fields the dialog must not change.
    const PERIODE original = file.m_bars[0];

    // The lambda runs while the editor is modal. OnNextDialog arms the handler for the dialog that
    // the double click below opens.
    INT_PTR result = RunEditorOnFile(file, [&](DialogDriver& d) {
        HWND list = barlist::List(d);
        OnNextDialog([&](DialogDriver& edit) {
            // The date is shown as dd/mm/yyyy, and the prices in their shortest form. 11.0f
            // becomes "11" and the high is rounded to "12345.7".
            EXPECT_EQ("14/03/2005", edit.Text(IDC_EDITPRICE_DATE));
            EXPECT_EQ("10.5", edit.Text(IDC_EDITPRICE_OPEN));
            EXPECT_EQ("12345.7", edit.Text(IDC_EDITPRICE_HIGH));
            EXPECT_EQ("9.25", edit.Text(IDC_EDITPRICE_LOW));
            EXPECT_EQ("11", edit.Text(IDC_EDITPRICE_CLOSE));
            EXPECT_EQ("1000", edit.Text(IDC_EDITPRICE_VOLUME));

            // The volume is checked as an integer, so "12a" is refused with the integer message
            // and the dialog stays open.
            edit.SetText(IDC_EDITPRICE_VOLUME, "12a");
            EXPECT_TRUE(edit.Click(IDOK));
            EXPECT_TRUE(IsOpenModal()) << "a volume that is no integer keeps the dialog open";
            EXPECT_EQ("[Please enter an integer.]", m_boxes.Texts());

            edit.SetText(IDC_EDITPRICE_VOLUME, "2500");
            // The volume is made valid first, so that only the low can be refused. The cases are
            // letters, a decimal comma, an empty text, a value beyond the float range (1e39
            // exceeds about 3.4e38) and "nan". The message log is reset on every pass.
            for (const char* refused : {"x", "1,5", "", "1e39", "nan"})
            {
                m_boxes = MessageBoxLog();
                edit.SetText(IDC_EDITPRICE_LOW, refused);
                EXPECT_TRUE(edit.Click(IDOK));
                EXPECT_TRUE(IsOpenModal()) << refused;
                EXPECT_EQ("[Please enter a number.]", m_boxes.Texts()) << refused;
            }
            // Blanks around the number are accepted. 9.125 is exact in binary, so the SameBits
            // check against 9.125f holds.
            edit.SetText(IDC_EDITPRICE_LOW, " 9.125 ");
            edit.SetText(IDC_EDITPRICE_OPEN, "12345.678");
            EXPECT_TRUE(edit.Click(IDOK));
        });
        barlist::DoubleClick(list, 0);
        ASSERT_TRUE(NextDialogRan());
        // The list shows three decimals where the dialog shows the short form. Open and high both
        // read "12345.678" and the untouched close reads "11.000".
        EXPECT_EQ((std::vector<std::string>{"14/03/2005", "12345.678", "12345.678", "9.125", "11.000", "2500"}),
                  barlist::Row(list, 0));
        d.End(IDOK);
    });
    EXPECT_EQ(IDOK, result);

    const PERIODE& bar = file.m_bars[0];
    EXPECT_TRUE(SameBits(12345.678f, bar.open));
    // The dialog showed "12345.7", but the high was not typed over, so the bar still holds
    // 12345.678f.
    EXPECT_TRUE(SameBits(original.high, bar.high)) << "the untouched price is not rounded to what was shown";
    EXPECT_TRUE(SameBits(9.125f, bar.low));
    EXPECT_TRUE(SameBits(original.close, bar.close));
    EXPECT_EQ(2500, bar.volume);
    EXPECT_EQ(original.day, bar.day);
    EXPECT_EQ(original.time, bar.time);
    EXPECT_EQ(original.lineOffset, bar.lineOffset);
    // Only the edited bar is flagged as changed.
    EXPECT_EQ(1, bar.changed);
    EXPECT_EQ(0, file.m_bars[1].changed);
    EXPECT_EQ(0, file.m_bars[2].changed);
}

TEST_F(DataEditorTest, EditPriceWithoutAChangeOrCancelledLeavesTheBarAsItWas)
{
    CExportDataFile file;
    MakeFile(file);
    // A copy of all three bars, compared byte for byte at the end.
    const PeriodeArray original = file.m_bars;

    RunEditorOnFile(file, [&](DialogDriver& d) {
        HWND list = barlist::List(d);
        // OK without any typed change must write nothing back. The final memcmp also covers the
        // changed field.
        OnNextDialog([](DialogDriver& edit) { EXPECT_TRUE(edit.Click(IDOK)); });
        barlist::DoubleClick(list, 0);
        EXPECT_TRUE(NextDialogRan());
        // Values are typed and then cancelled, so the row keeps its close of "11.500".
        OnNextDialog([](DialogDriver& edit) {
            edit.SetText(IDC_EDITPRICE_CLOSE, "99");
            edit.SetText(IDC_EDITPRICE_VOLUME, "1");
            EXPECT_TRUE(edit.Click(IDCANCEL));
        });
        barlist::DoubleClick(list, 1);
        EXPECT_TRUE(NextDialogRan());
        EXPECT_EQ("11.500", barlist::Cell(list, 1, 4));
        // A double click below the rows hits no bar.
        ExpectNoDialog();
        // Row -1 stands for a point below the rows. DisarmNextDialog clears the no-dialog check
        // before the editor ends.
        barlist::DoubleClick(list, -1);
        DisarmNextDialog();
        d.End(IDOK);
    });
    ASSERT_EQ(original.size(), file.m_bars.size());
    for (size_t i = 0; i < original.size(); ++i)
    {
        // The whole PERIODE is compared, so the changed flag, time and lineOffset must all be
        // untouched.
        EXPECT_EQ(0, std::memcmp(&original[i], &file.m_bars[i], sizeof(PERIODE))) << "bar " << i;
    }
}

// A locale with a decimal comma (the test systems offer one).
bool UseDecimalCommaLocale()
{
    // Tries Windows-style and POSIX-style names in turn. The first one that is accepted and has a
    // decimal comma stays set. A name that is accepted but has a point also stays set, so the
    // caller restores the previous locale on false.
    for (const char* name : {"German_Germany.1252", "German", "de-DE", "de_DE", "French"})
    {
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',')
            return true;
    }
    return false;
}

TEST_F(DataEditorTest, TheNumbersDoNotDependOnTheLocale)
{
    // The name is copied into a std::string at once, because a later setlocale call may overwrite
    // the buffer the returned pointer points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool decimalComma = UseDecimalCommaLocale();
    // The previous locale is restored before the ASSERT, so that a system without a comma locale
    // does not leave later tests in a changed one.
    if (!decimalComma)
        std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(decimalComma) << "the test needs a locale with a decimal comma";
    CExportDataFile file;
    MakeFile(file);
    RunEditorOnFile(file, [&](DialogDriver& d) {
        HWND list = barlist::List(d);
        // Under the comma locale the rows still show decimal points.
        EXPECT_EQ((std::vector<std::string>{"15/03/2005", "11.000", "12.000", "10.000", "11.500", "2000"}),
                  barlist::Row(list, 1));
        OnNextDialog([&](DialogDriver& edit) {
            EXPECT_EQ("10.5", edit.Text(IDC_EDITPRICE_OPEN));
            // "10.25" is typed with a point and must be read as ten and a quarter, not refused.
            edit.SetText(IDC_EDITPRICE_CLOSE, "10.25");
            EXPECT_TRUE(edit.Click(IDOK));
        });
        barlist::DoubleClick(list, 0);
        EXPECT_TRUE(NextDialogRan());
        EXPECT_EQ("10.250", barlist::Cell(list, 0, 4));

        // Row 2 is selected, so the split factor applies from its date on. The factor "0.5" is
        // also typed with a point.
        barlist::Select(list, {2});
        OnNextDialog([&](DialogDriver& split) {
            split.SetText(IDC_SPLIT_FACTOR, "0.5");
            EXPECT_TRUE(split.Click(IDOK));
        });
        EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
        EXPECT_TRUE(NextDialogRan());
        d.End(IDOK);
    });
    // The locale is restored before the checks, so later tests run in the usual locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ("", m_boxes.Texts());
    // 10.25 typed, then halved by the split at the third bar's date.
    EXPECT_EQ(5.125f, file.m_bars[0].close);
    EXPECT_EQ(5.5f, file.m_bars[1].open);
    EXPECT_EQ(4000, file.m_bars[1].volume);
    EXPECT_EQ(11.5f, file.m_bars[2].open);
}

}  // namespace
