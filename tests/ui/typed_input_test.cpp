// What may be typed into the Goto box and the four find boxes, one row per case, through the
// windows: each answer either lands where it names or gets its one message and changes nothing.
#include "find/frm_find.h"
#include "main_window_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace kolvane::testing {
namespace {

// Valid offsets run from 0 to 3FF, so the Goto rows "3FF" and "400" stand on either side of the
// end.
constexpr std::int32_t kLength = 0x400; // the image the rows are typed against

// Serves both tables: value is the offset to land on in the Goto rows and the byte to search for
// in the find rows.
struct TypedRow
{
    const char *name;
    QString text;
    std::optional<std::uint32_t> value; // nothing: refused
};

void PrintTo(const TypedRow &row, std::ostream *os)
{
    *os << row.name;
}

class TypedInputTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // With every byte 01, a search for four 01s matches at once, and a search holding any
        // other byte value can find nothing.
        OpenNew("a.nes", std::vector<std::uint8_t>(kLength, 0x01));
    }
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test beside the fixture's own.
class GotoInput : public TypedInputTest, public ::testing::WithParamInterface<TypedRow>
{};

TEST_P(GotoInput, LandsOrIsRefused)
{
    const TypedRow &row = GetParam();
    dialogs.throughRealInputBox = true;
    // Starts on page 1, whose first line is A0 (160), so that a refused entry which still jumped
    // to the start would be noticed.
    ui().vsFile->setValue(1);
    ClickCell(3);
    const QString selection = ui().lblOffset->text();
    // Created after the page and selection are set up, so it counts only the pages that the Goto
    // command shows.
    QSignalSpy pages(window.get(), &frmMain::PageShown);
    dialogs.answers.push_back(row.text);
    ui().mnuEditGoto->trigger();
    if (row.value) {
        EXPECT_TRUE(dialogs.boxes.empty());
        // The first line takes the exact offset while the scroll bar takes its page of 160 bytes:
        // 2A0 is 672, so the line reads 000002A0 and the bar stands at 4.
        EXPECT_EQ(FirstLine(), QString::asprintf("%08X", *row.value));
        EXPECT_EQ(ui().vsFile->value(), static_cast<int>(*row.value / 160));
    } else {
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "Invalid address!");
        EXPECT_EQ(pages.count(), 0);
        EXPECT_EQ(ui().vsFile->value(), 1);
        EXPECT_EQ(FirstLine(), "000000A0");
    }
    // Holds in both cases: going to an offset moves the view but leaves the selected cell's label
    // alone.
    EXPECT_EQ(ui().lblOffset->text(), selection);
}

// The prefixes are taken in one letter case only, 0x and &H. The 17-digit row is 2 to the power
// 64, which would wrap to the valid offset 0 if overflow went unnoticed. The escape character is
// split from "10" because a hex escape swallows every hex digit after it.
INSTANTIATE_TEST_SUITE_P(
    Table, GotoInput,
    ::testing::Values(
        TypedRow{"blanksOnly", "   ", std::nullopt}, TypedRow{"tabAndBlanks", "\t 2A0 \t", 0x2A0},
        TypedRow{"prefix0x", "0x2A0", 0x2A0}, TypedRow{"prefixAmpH", "&H2A0", 0x2A0},
        TypedRow{"prefix0X", "0X2A0", std::nullopt}, TypedRow{"prefixAmph", "&h2A0", std::nullopt},
        TypedRow{"prefixOnly0x", "0x", std::nullopt},
        TypedRow{"prefixOnlyAmpH", "&H", std::nullopt},
        TypedRow{"prefixTwice", "&H0x10", std::nullopt}, TypedRow{"prefixX", "x10", std::nullopt},
        TypedRow{"prefixDollar", "$10", std::nullopt}, TypedRow{"suffixH", "10h", std::nullopt},
        TypedRow{"arabicIndic", QString::fromUtf8("\xD9\xA1\xD9\xA0"), std::nullopt},
        TypedRow{"fullWidth", QString::fromUtf8("\xEF\xBC\x91\xEF\xBC\x90"), std::nullopt},
        TypedRow{"newline", "10\n", std::nullopt},
        TypedRow{"nul", QString(QChar(0)) + "1", std::nullopt},
        TypedRow{"escape",
                 "\x1B"
                 "10",
                 std::nullopt},
        TypedRow{"tenThousandOnes", QString(10'000, QChar('1')), std::nullopt},
        TypedRow{"tenThousandZerosThenOne", QString(9'999, QChar('0')) + "1", 1},
        // Past the 32,767 characters at which a text box stops by default.
        TypedRow{"fortyThousandZerosThen1A0", QString(40'000, QChar('0')) + "1A0", 0x1A0},
        TypedRow{"lastByte", "3FF", 0x3FF}, TypedRow{"imageLength", "400", std::nullopt},
        TypedRow{"pastImageLength", "401", std::nullopt},
        TypedRow{"largestImageLength", "4FFF60", std::nullopt},
        TypedRow{"unsigned32Max", "FFFFFFFF", std::nullopt},
        TypedRow{"unsigned64Max", "FFFFFFFFFFFFFFFF", std::nullopt},
        TypedRow{"past64Bits", "10000000000000000", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

class FindInput : public TypedInputTest, public ::testing::WithParamInterface<TypedRow>
{};

// The row's text goes into each box in turn, the other three holding 01: a valid byte searches
// (01 01 01 01 is at offset 0), anything else gets the message and no search.
TEST_P(FindInput, SearchesOrIsRefused)
{
    const TypedRow &row = GetParam();
    for (std::size_t box = 0; box < 4; ++box) {
        // Messages collect across the passes of the loop, and the count below is for this box
        // alone.
        dialogs.boxes.clear();
        QSignalSpy pages(window.get(), &frmMain::PageShown);
        // The callback holds references to the loop's locals and must run within this pass; the
        // checks after trigger rely on its having filled the boxes and clicked. The cast is
        // unchecked, so the dialog opened has to be the find window.
        dialogs.modal.push_back([&](QDialog &dialog) {
            auto &find = static_cast<frmFind &>(dialog);
            for (std::size_t i = 0; i < 4; ++i) {
                // As a paste puts it in, so that the box's own limits apply.
                find.ui.txtColor[i]->clear();
                find.ui.txtColor[i]->insert(i == box ? row.text : QStringLiteral("01"));
            }
            find.ui.cmdFind->click();
        });
        ui().mnuEditFind->trigger();
        EXPECT_EQ(dialogs.modalLeftOpen, 0);
        // An empty optional compares unequal to 1, so refused rows count as not found here and
        // expect one message, as do valid bytes other than 01.
        const bool found = row.value == 1u;
        ASSERT_EQ(dialogs.boxes.size(), found ? 0u : 1u) << "box " << box;
        if (!row.value) {
            EXPECT_EQ(dialogs.boxes[0].text, "Invalid search criteria.");
            EXPECT_EQ(pages.count(), 0);
        } else if (*row.value != 1) {
            // This message, unlike the one for invalid criteria, shows that the text was accepted
            // as a byte: "fe" is read as FE and then not found.
            EXPECT_EQ(dialogs.boxes[0].text, "String not found."); // searched, for that byte
        } else {
            EXPECT_GE(pages.count(), 1);
        }
    }
}

// Unlike the Goto box, these refuse the 0x and &H prefixes, and the limit is one byte: FF passes,
// 100 does not. If the row of 40,000 zeros were cut short, its final 1 would be lost and the
// search would be for 00, which is not in the image.
INSTANTIATE_TEST_SUITE_P(
    Table, FindInput,
    ::testing::Values(TypedRow{"empty", "", std::nullopt},
                      TypedRow{"blanksOnly", "  ", std::nullopt},
                      TypedRow{"blanksAround", " 01 ", 1}, TypedRow{"leadingZeros", "0001", 1},
                      TypedRow{"lowerCase", "fe", 0xFE}, TypedRow{"largest", "FF", 0xFF},
                      TypedRow{"justAbove", "100", std::nullopt},
                      TypedRow{"prefix0x", "0x01", std::nullopt},
                      TypedRow{"prefixAmpH", "&H01", std::nullopt},
                      TypedRow{"fullWidth", QString::fromUtf8("\xEF\xBC\x91"), std::nullopt},
                      TypedRow{"controlCharacter",
                               "\x07"
                               "1",
                               std::nullopt},
                      TypedRow{"tenThousandDigits", QString(10'000, QChar('F')), std::nullopt},
                      TypedRow{"tenThousandZerosThenOne", QString(9'999, QChar('0')) + "1", 1},
                      TypedRow{"fortyThousandZerosThenOne", QString(40'000, QChar('0')) + "1", 1}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kolvane::testing
