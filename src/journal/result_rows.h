#pragma once
// The file names of the day's files and the texts of their rows and lines: what a result
// becomes in the results list, the workbook and the text journal (its columns are
// measure/result_columns.h).

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "measure/result_columns.h"

namespace vantrel {

struct MeasurementRecord;

// ---- Columns and texts ----

inline constexpr size_t kMaxCellChars = 254;  // characters a list cell holds

// The text journal's header, written one text after another; the last four are empty.
inline constexpr std::array<const char*, kResultColumnCount> kJournalHeaderTexts = {{
    "Where  ", "   Product ", "    Date   ", "   Mode   ", " RON1 ", " RON2 ", " MON1 ", " MON2 ",
    " Temp ",  " Cet.",       "T_Freez",     " % ",        " Eps.",  " Sens.", " K ",    " SEL ",
    " T ",     " ON+",        " P ",         "",           "",       "",       "",
}};

// ---- File names ----

inline constexpr char kPlaceListFile[] = "Octane_Place.txt";
inline constexpr char kProductListFile[] = "Octane_Product.txt";
inline constexpr char kResultsSheet[] = "Octane_sheet";
inline constexpr char kApplicationTitle[] = "Vantrel";
inline constexpr char kErrorTitle[] = "Error";
inline constexpr char kWarningTitle[] = "Warning";

// "Octane %02d-%02d-%02d.xls" / ".txt": day, month, year modulo 100.
std::string DailyWorkbookName(const std::tm& date);
std::string DailyTextFileName(const std::tm& date);

// ---- Lines and rows ----

// The value columns of a results row for mode m; columns the mode does not name are left as
// they are. manufacturerName fills "Typ/AKI" in mode 14.
void FormatRow(int mode, const MeasurementRecord& r, std::string_view manufacturerName,
               ResultRow& row);

// The journal line after place and product: PC time, product mode name of the result's base
// mode, par1, par2 and temp1, in one of three formats chosen by the page's mode.
std::string JournalLine(int selectedMode, const MeasurementRecord& r, const std::tm& pcNow);
// The header line (the header texts and a line feed).
std::string JournalHeader();
// Place, two spaces, product, two spaces, the journal line, a line feed.
std::string JournalRecord(std::string_view place, std::string_view product, std::string_view line);

// A place or product text lengthened by one space for each character beyond `width`
// (7 for the place, 11 for the product: the widths of their header texts).
std::string PadToHeader(std::string_view text, size_t width);
inline constexpr size_t kPlaceHeaderWidth = 7;
inline constexpr size_t kProductHeaderWidth = 11;

// "dd.mm.yyyy hh:mm" from the 14 characters YYYYMMDDhhmmss of a clock reply; nothing when the
// reply does not carry them.
std::optional<std::string> DeviceTimeText(std::string_view replyText);
// The same format from the PC's local time.
std::string PcTimeText(const std::tm& local);

// Typed text as it may go into file lines and workbook cells: control characters (line ends
// among them) become spaces, and the quote-separator-quote sequence the workbook store splits
// rows at loses its quotes.
std::string CleanEntryText(std::string_view typed);

}  // namespace vantrel
