// Splits in the symbol data editor: the split dialog's proposal and arrows, the bars a split
// changes (checked on disk and in the changed marks), and the factors and dates it refuses or
// that change nothing.
#include "data_editor/DataEditorFixture.h"

#include <cmath>
#include <cstring>

#include "NVXZenbar/resource.h"
#include "NVXZenbar/store/Dates.h"
#include "NVXZenbar/store/ExportDataFile.h"
#include "NVXZenbar/store/FormatCodes.h"
#include "NVXZenbar/ui/NumberEdit.h"
#include "NVXZenbar/ui/SplitDataDlg.h"
#include "fakeserver/handlers/SyntheticHistory.h"
#include "winlib/Dialog.h"

namespace {

using winlib::DialogDriver;

// Start day given to DailyBars in every test; each proposed or typed split date is compared with
// the days of bars built from it.
const int kDay = synth::DayNumber(2005, 2, 1);
// The test that refuses factors expects the message log to hold exactly this text, in brackets.
const char kFactorRefused[] = "Please enter a split factor greater than 0 and other than 1.";

// A click on the upper or lower half of the factor edit's up-down control.
void ClickArrow(DialogDriver& d, bool up)
{
    // The up-down control is a child of the factor edit, so it is looked up under that edit and
    // not under the dialog.
    HWND spin = GetDlgItem(d.Item(IDC_SPLIT_FACTOR), CNumberEdit::IDC_NUMBER_SPIN);
    ASSERT_TRUE(spin);
    RECT client;
    GetClientRect(spin, &client);
    // Aims at the horizontal middle, 2 pixels inside the top or bottom edge, so the click lands in
    // the upper or lower half of the arrow.
    const LPARAM at = MAKELPARAM((client.right - client.left) / 2, up ? 2 : client.bottom - 2);
    SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(spin, WM_LBUTTONUP, 0, at);
    // Lets the dialog handle the spin's notifications before the caller reads the factor text.
    d.Pump();
}

// Returns the running modal dialog, or nullptr once it has ended, so a dialog that closed on OK
// does not count as still open.
CDialog* OpenModal()
{
    CDialog* current = CDialog::CurrentModal();
    return current && !current->IsModalEnded() ? current : nullptr;
}

TEST_F(DataEditorTest, TheSplitDialogProposesTheSelectedDateAndStepsTheFactorByATenth)
{
    CExportDataFile file;
    file.m_format = FORMAT_ASCII_COMMA;
    file.m_bars = DailyBars(1400, kDay, 12);
    const PeriodeArray original = file.m_bars;

    RunEditorOnFile(file, [&](DialogDriver& d) {
        HWND list = barlist::List(d);
        struct Proposal
        {
            std::vector<int> selected;
            int proposedRow;
        };
        // With rows 9 and 10 selected, the proposal is row 9's date. With nothing selected, it is
        // row 11, the last of the 12 bars.
        for (const Proposal& p : {Proposal{{9, 10}, 9}, Proposal{{}, 11}})
        {
            barlist::Select(list, p.selected);
            OnNextDialog([&](DialogDriver& split) {
                char caption[64] = {0};
                GetWindowTextA(split.Window(), caption, sizeof(caption));
                EXPECT_STREQ("Split Data", caption);
                EXPECT_EQ(DottedDate(original[p.proposedRow].day), split.Text(IDC_SPLIT_DATE));
                EXPECT_EQ("1", split.Text(IDC_SPLIT_FACTOR));
                // From 1, a click up gives 1.1 and, after the reset, a click down gives 0.9: the
                // step is 0.1.
                ClickArrow(split, true);
                EXPECT_EQ("1.1", split.Text(IDC_SPLIT_FACTOR));
                split.SetText(IDC_SPLIT_FACTOR, "1");
                ClickArrow(split, false);
                EXPECT_EQ("0.9", split.Text(IDC_SPLIT_FACTOR));
                // Not held at 0: the dialog sets no bounds.
                split.SetText(IDC_SPLIT_FACTOR, "0,05");
                ClickArrow(split, false);
                // "0,05" is read with the comma as the decimal point, and one step down gives 0.05
                // − 0.1 = −0.05.
                EXPECT_EQ("-0.05", split.Text(IDC_SPLIT_FACTOR));
                EXPECT_TRUE(split.Click(IDCANCEL));
            });
            EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
            EXPECT_TRUE(NextDialogRan());
        }
        // Ending the editor with OK after cancelled splits must leave every bar byte-for-byte as
        // built, with the changed mark unset.
        d.End(IDOK);
    });
    ASSERT_EQ(original.size(), file.m_bars.size());
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&original[i], &file.m_bars[i], sizeof(PERIODE))) << "bar " << i;
}

TEST_F(DataEditorTest, ASplitMarksExactlyTheBarsBeforeItsDateAsChanged)
{
    CExportDataFile file;
    file.m_format = FORMAT_ASCII_COMMA;
    file.m_bars = DailyBars(1401, kDay, 15);
    for (PERIODE& bar : file.m_bars)
        bar.lineOffset = 7;   // as read from a file
    const PeriodeArray original = file.m_bars;

    RunEditorOnFile(file, [&](DialogDriver& d) {
        HWND list = barlist::List(d);
        // Selecting row 9 proposes its date, so rows 0 to 8 lie before the split date.
        barlist::Select(list, {9});
        OnNextDialog([](DialogDriver& split) {
            split.SetText(IDC_SPLIT_FACTOR, "2");
            EXPECT_TRUE(split.Click(IDOK));
        });
        EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
        EXPECT_TRUE(NextDialogRan());
        for (int row = 0; row < 15; ++row)
            EXPECT_EQ(ExpectedRow(file.m_bars[row], false), barlist::Row(list, row)) << "row " << row;
        d.End(IDOK);
    });
    for (size_t i = 0; i < original.size(); ++i)
    {
        const PERIODE& was = original[i];
        const PERIODE& bar = file.m_bars[i];
        if (i < 9)
        {
            EXPECT_EQ(was.open * 2.0f, bar.open) << i;
            EXPECT_EQ(was.high * 2.0f, bar.high) << i;
            EXPECT_EQ(was.low * 2.0f, bar.low) << i;
            EXPECT_EQ(was.close * 2.0f, bar.close) << i;
            // The volume is divided in float and truncated. For example, 1001 / 2 = 500.5, which
            // becomes 500.
            EXPECT_EQ(static_cast<int32_t>(static_cast<float>(was.volume) / 2.0f), bar.volume) << i;
            EXPECT_EQ(1, bar.changed) << i;
        }
        else
        {
            // Bars on or after the split date are byte-identical, so their changed mark also stays
            // 0.
            EXPECT_EQ(0, std::memcmp(&was, &bar, sizeof(PERIODE))) << i;
        }
        EXPECT_EQ(was.lineOffset, bar.lineOffset) << i;
        EXPECT_EQ(was.day, bar.day) << i;
    }
}

struct AcceptedSplit
{
    const char* name;
    const char* date;     // typed into the date field; nullptr keeps the proposal (row 9)
    const char* factor;
    float f;
    // For splitDay 0, the expected split day is stored[9].day. For -1, no bar is expected to
    // change, yet the split is accepted without a message.
    int splitDay;         // 0: the proposal; -1: no bar lies before it
};

TEST_F(DataEditorTest, ASplitChangesTheBarsBeforeItsDateOnDisk)
{
    const AcceptedSplit cases[] = {
        {"decimal comma", nullptr, "0,5", 0.5f, 0},
        {"whole factor", nullptr, "2", 2.0f, 0},
        {"typed date", "1.3.2005", " 2.5 ", 2.5f, synth::DayNumber(2005, 3, 1)},
        {"empty date", "", "2", 2.0f, -1},
        {"malformed date", "31.2.2005", "2", 2.0f, -1},
    };
    int n = 0;
    for (const AcceptedSplit& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh symbol for each case, with a numbered name, keeps the data files of the cases
        // apart.
        StoredSymbol symbol = MakeSymbol("split" + std::to_string(++n), FORMAT_ASCII_COMMA, 1410, DailyBars(1410, kDay, 30));
        const PeriodeArray stored = StoredBarsOf(symbol);
        const std::vector<std::string> before = Records(ReadFileBytes(symbol.dataFile), FORMAT_ASCII_COMMA);
        const int splitDay = c.splitDay == 0 ? stored[9].day : c.splitDay;

        INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
            barlist::Select(barlist::List(d), {9});
            OnNextDialog([&](DialogDriver& split) {
                if (c.date)
                    split.SetText(IDC_SPLIT_DATE, c.date);
                split.SetText(IDC_SPLIT_FACTOR, c.factor);
                EXPECT_TRUE(split.Click(IDOK));
            });
            EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
            EXPECT_TRUE(NextDialogRan());
            EXPECT_TRUE(d.Click(IDOK));
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ("", m_boxes.Texts());

        PeriodeArray expected = stored;
        std::vector<int> changed;
        // Bars are in day order, so the loop stops at the first bar on or after the split day. The
        // -1 cases never enter it.
        for (size_t i = 0; i < expected.size() && c.splitDay != -1 && expected[i].day < splitDay; ++i)
        {
            PERIODE& bar = expected[i];
            bar.open *= c.f;
            bar.high *= c.f;
            bar.low *= c.f;
            bar.close *= c.f;
            bar.volume = static_cast<int32_t>(static_cast<float>(bar.volume) / c.f);
            changed.push_back(static_cast<int>(i));
        }
        if (c.splitDay > 0)
        {
            // Makes sure the typed date splits only part of the bars, so it really shows a date
            // other than the proposal.
            EXPECT_FALSE(changed.empty() || changed.size() == stored.size()) << "the typed date lies inside the bars";
        }
        // The comparison allows a tolerance of 0.00051, because the expected values come from
        // float arithmetic while the stored ones are read back through the ASCII file.
        EXPECT_TRUE(BarsWithin(expected, StoredBarsOf(symbol), 0.00051));
        // Only the records of the changed bars may differ in the file; every other record must
        // keep its bytes.
        EXPECT_EQ(changed, DifferingRecords(before, Records(ReadFileBytes(symbol.dataFile), FORMAT_ASCII_COMMA)));
    }
}

TEST_F(DataEditorTest, ARefusedFactorKeepsTheSplitDialogOpenAndChangesNothing)
{
    // The refusals include 1 and "1,0", which would change nothing, and text that is not a single
    // number, such as "2x" and "0,5,5".
    const char* const refused[] = {"0", "-2", "abc", "2x", "", "inf", "nan", "1", "1,0", "1e999", "0,5,5", "1e-50"};
    int n = 0;
    for (const char* factor : refused)
    {
        SCOPED_TRACE(std::string("factor '") + factor + "'");
        // The log is cleared for each case, so Texts() holds only this case's boxes.
        m_boxes = MessageBoxLog();
        StoredSymbol symbol = MakeSymbol("refused" + std::to_string(++n), FORMAT_ASCII_COMMA, 1420, DailyBars(1420, kDay, 12));
        const std::string before = ReadFileBytes(symbol.dataFile);

        INT_PTR result = RunEditor(symbol, [&](DialogDriver& d) {
            barlist::Select(barlist::List(d), {9});
            OnNextDialog([&](DialogDriver& split) {
                split.SetText(IDC_SPLIT_FACTOR, factor);
                EXPECT_TRUE(split.Click(IDOK));
                // After a refused OK, the same split dialog is still the running modal, and focus
                // is back on the factor field.
                EXPECT_TRUE(OpenModal() && OpenModal()->m_hWnd == split.Window()) << "the dialog stays open";
                EXPECT_TRUE(split.HasFocus(IDC_SPLIT_FACTOR));
                EXPECT_TRUE(split.Click(IDCANCEL));
            });
            EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
            EXPECT_TRUE(NextDialogRan());
            EXPECT_TRUE(d.Click(IDOK));
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(std::string("[") + kFactorRefused + "]", m_boxes.Texts());
        // The editor closes with OK, yet the file keeps every byte.
        EXPECT_EQ(before, ReadFileBytes(symbol.dataFile));
    }
}

struct RefusedSplit
{
    const char* name;
    int format;
    const char* factor;
    // A volume of 1 with factor 2 gives 1 / 2 = 0.5, which truncates to 0. The split is then
    // refused, even though the other volumes stay positive.
    int oneVolumeRow;     // -1, or a row whose volume is made 1 before
    const char* reason;   // a part of the message
};

TEST_F(DataEditorTest, AFactorWhoseResultThePriceFileCannotKeepChangesNoBarAndSaysWhy)
{
    const RefusedSplit cases[] = {
        // Prices stay storable, but every volume would become 0.
        {"volumes to 0", FORMAT_ASCII_COMMA, "1e30", -1, "would turn the volume "},
        {"one volume to 0", FORMAT_ASCII_COMMA, "2", 3, "would turn the volume 1 of "},
        {"price beyond a float", FORMAT_ASCII_COMMA, "3e38", -1, "which the price file cannot store"},
        {"price beyond MBF", FORMAT_METASTOCK, "3e36", -1, "which the price file cannot store"},
        {"price below the decimals", FORMAT_ASCII_COMMA, "1e-6", -1, "which the price file cannot store"},
        {"volume beyond the field", FORMAT_METASTOCK, "1e-5", -1, "beyond what the price file can store"},
        {"tiny factor", FORMAT_ASCII_COMMA, "1e-9", -1, "which the price file cannot store"},
    };
    for (const RefusedSplit& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes = MessageBoxLog();
        CExportDataFile file;
        file.m_format = c.format;
        file.m_bars = DailyBars(1430, kDay, 12);
        if (c.oneVolumeRow >= 0)
            file.m_bars[c.oneVolumeRow].volume = 1;
        const PeriodeArray original = file.m_bars;
        RunEditorOnFile(file, [&](DialogDriver& d) {
            // Nothing is selected, so the proposal is the last row's date and every earlier bar
            // would be split.
            OnNextDialog([&](DialogDriver& split) {
                split.SetText(IDC_SPLIT_FACTOR, c.factor);
                EXPECT_TRUE(split.Click(IDOK));
            });
            EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
            EXPECT_TRUE(NextDialogRan());
            // The list's first row still shows the original bar after the refusal.
            EXPECT_EQ(ExpectedRow(original[0], false), barlist::Row(barlist::List(d), 0));
            d.End(IDOK);
        });
        // Exactly one message: the refusal text starting "A split by ", containing the case's
        // reason and ending with the no-change remark.
        ASSERT_EQ(1u, m_boxes.shown.size());
        const std::string& text = m_boxes.shown[0].text;
        EXPECT_EQ(0u, text.find("A split by ")) << text;
        EXPECT_NE(std::string::npos, text.find(c.reason)) << text;
        EXPECT_NE(std::string::npos, text.find("; no bar was changed.")) << text;
        for (size_t i = 0; i < original.size(); ++i)
            EXPECT_EQ(0, std::memcmp(&original[i], &file.m_bars[i], sizeof(PERIODE))) << "bar " << i;
    }
}

TEST_F(DataEditorTest, AFactorThatKeepsEveryValueStorableSplitsAlsoBarsWithoutVolume)
{
    // An index has no volume: nothing can turn it into 0, and its prices may grow far.
    CExportDataFile file;
    file.m_format = FORMAT_ASCII_COMMA;
    file.m_bars = DailyBars(1431, kDay, 12);
    for (PERIODE& bar : file.m_bars)
        bar.volume = 0;
    const PeriodeArray original = file.m_bars;
    RunEditorOnFile(file, [&](DialogDriver& d) {
        OnNextDialog([&](DialogDriver& split) {
            split.SetText(IDC_SPLIT_FACTOR, "1e30");
            EXPECT_TRUE(split.Click(IDOK));
        });
        EXPECT_TRUE(d.Click(IDC_SYMDATA_SPLIT));
        EXPECT_TRUE(NextDialogRan());
        d.End(IDOK);
    });
    EXPECT_EQ("", m_boxes.Texts());
    // The last bar carries the proposed split date and is excluded. Each earlier close must equal
    // the float product with 1e30 and carry the changed mark.
    for (size_t i = 0; i + 1 < original.size(); ++i)
    {
        EXPECT_EQ(original[i].close * 1e30f, file.m_bars[i].close) << "bar " << i;
        EXPECT_EQ(1, file.m_bars[i].changed) << "bar " << i;
    }
    EXPECT_EQ(original.back().close, file.m_bars.back().close) << "the split date's own bar stays";
}

}  // namespace
