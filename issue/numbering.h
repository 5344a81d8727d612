#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace zolb::store { class DataSource; }

namespace zolb::issue {

// The company's identifiers as they enter the extract number.
struct CompanyIds {
    QString officeCode; // direccion_t in decimal, no blanks
    QString resolution; // resolucion_t in its four-digit form
    QString shortYear;  // Year from its third character on, trimmed
};

// The six components of an extract number, in the order they are joined.
struct ExtractNumberParts {
    QString officeCode;
    QString resolution;
    QString habilitationYear;
    QString contractYear;
    QString contractNumber;
    QString consecutive;
};

// Every part of an extract number is digits of a fixed length, so the number, its QR address and
// its file name are the same 21 digits.
struct ExtractNumberLayout {
    static constexpr int kOffice = 3;
    static constexpr int kResolution = 4;
    static constexpr int kHabilitationYear = 2;
    static constexpr int kContractYear = 4;
    static constexpr int kContractNumber = 4;
    static constexpr int kConsecutive = 4;
    static constexpr int kLength = kOffice + kResolution + kHabilitationYear + kContractYear + kContractNumber
        + kConsecutive;
    static constexpr int kContractNumberAt = kOffice + kResolution + kHabilitationYear + kContractYear;
};

// The operator's message for the first part that is not all digits of its length, naming the box
// or the company field it comes from; empty when every part is sound.
QString extractNumberProblem(const ExtractNumberParts &parts);
// True for a number of 21 digits.
bool isSoundExtractNumber(const QString &number);
// The contract number inside a sound extract number; empty for any other text.
QString contractNumberOf(const QString &number);

// The consecutive after the counter's value: 0 -> "0001", 99 -> "0100", 9999 wraps to "0001".
QString consecutiveAfter(qint64 counter);
// The stored counter as a whole number; nothing when it is not one (or negative).
std::optional<qint64> counterValue(const QString &stored);

// The resolution as the company screen shows and stores it and as the number takes it: one to four
// digits are written as four ("34" -> "0034"); anything else stays as it is (trimmed), so the
// number's check refuses the very text the operator sees.
QString fourDigitResolution(const QString &resolution);

CompanyIds companyIds(const QVariant &direccion_t, const QString &resolucion_t, const QString &year);
// The components joined as they are, with no separator and no filling.
QString composeExtractNumber(const ExtractNumberParts &parts);

// Re-reads the company settings ("SELECT * from empresa") on the given record set; nothing when
// the table holds no row. The first row of the unsorted result counts.
std::optional<CompanyIds> readCompanyIds(store::DataSource &empresa);
// Re-reads the counter on the given record set and gives the next consecutive. A table without
// a row counts as a counter at zero; nothing when the stored value is not a number.
std::optional<QString> readNextConsecutive(store::DataSource &cextracto);

} // namespace zolb::issue
