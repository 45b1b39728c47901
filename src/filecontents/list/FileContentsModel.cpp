/*
 * Serves one page of database entries to Qt views. setPage turns entries into rows inside a model
 * reset, and data and headerData afterwards answer from those rows and from the header text and
 * picture style stored with them. Columns index each row's texts directly, so the Column enum,
 * kColumnCount and the texts filled in setPage have to stay in step. List pictures are kept as
 * numbers in the rows and become icons through a list shared by cells and headers.
 */
#include "filecontents/list/FileContentsModel.h"

#include "filecontents/list/ListingFormat.h"
#include "platform/FileFacts.h"
#include "ui/TimeText.h"
#include "windows/ListPictures.h"
#include "windows/PictureNumbers.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace {

// Reads the bytes as UTF-8; the length is passed along, so the view need not end in a null.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sets indeterminate on both outcomes; data later uses it to put a warning picture beside the
// substitute text.
QString TimeCell(platform::FileTime time, bool& indeterminate) {
    const auto text = ui::TimeText(time);
    indeterminate = !text;
    return text ? Q(*text) : QString::fromLatin1(ui::kIndeterminate);
}

} // namespace

FileContentsModel::FileContentsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Only the rows go; the digest header and the picture style of the last page remain.
void FileContentsModel::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void FileContentsModel::setPage(const std::vector<filecontents::FileContentsEntry>& entries,
                                int64_t firstLine, char digit, bool inverted, FileTypeCache& types,
                                const std::function<void()>& step) {
    using namespace filecontents;
    // The reset has to open before rows_ changes, so that attached views drop their old indexes
    // and do not ask for rows that are gone.
    beginResetModel();
    rows_.clear();
    rows_.reserve(entries.size());
    firstLine_ = firstLine;
    inverted_ = inverted;
    digestHeader_ = Q(DigestHeader(digit));
    const size_t digestLength = DigestLengthOfDigit(digit);
    for (const FileContentsEntry& entry : entries) {
        if (step)
            step();
        Row row;
        row.path = entry.path;
        row.digest = entry.digest;
        const std::string_view name = platform::BaseName(entry.path);
        const FileTypeCache::FileType& type = types.describe(Q(name));
        row.texts[FileName] = Q(name);
        // Cuts only the shown text, to 40 digits for SHA1 for example, while row.digest stays
        // whole. A shorter or empty digest passes through unchanged.
        row.texts[Digest] = Q(std::string_view(entry.digest).substr(0, digestLength));
        row.texts[Size] = Q(SizeColumnText(entry.size));
        row.texts[FileType] = type.text;
        row.texts[Location] = Q(entry.path);
        row.texts[Attributes] = Q(AttributeText(entry.attributeCode));
        row.texts[Modified] = TimeCell(entry.modified, row.modifiedIndeterminate);
        row.texts[Created] = TimeCell(entry.created, row.createdIndeterminate);
        row.typeIcon = type.icon;
        row.sizeImage = SizeImage(entry.size, inverted);
        // True when the last slash is also the first character, so /a.txt lies in the root folder
        // and /home/a.txt does not.
        const bool inRootFolder = entry.path.rfind('/') == 0;
        // The root folder picture is the same for both backgrounds, so it is chosen before
        // inverted is looked at.
        row.locationImage = inRootFolder ? images::kRootFolder
                            : inverted   ? images::kFolderInverted
                                         : images::kFolder;
        rows_.push_back(std::move(row));
    }
    endResetModel();
}

// Measures the cell texts alone, without header or pictures, and gives 0 for an empty page.
int FileContentsModel::widestText(int column, const QFontMetrics& metrics) const {
    int widest = 0;
    for (const Row& row : rows_)
        widest = std::max(widest, metrics.horizontalAdvance(row.texts[column]));
    return widest;
}

// Qt passes a valid parent to ask for the children of a cell; a table has none, so the answer must
// be 0.
int FileContentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FileContentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// Loads pictures 0 to 48 on the first request, which is why pictures_ is mutable in a const
// method. A position outside that range makes at throw.
QIcon FileContentsModel::picture(int position) const {
    if (pictures_.empty()) {
        pictures_.reserve(49);
        for (int i = 0; i <= 48; ++i)
            pictures_.push_back(ListPicture(i));
    }
    return pictures_.at(static_cast<size_t>(position));
}

QVariant FileContentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && column == Location))
        return row.texts[column];
    if (role != Qt::DecorationRole)
        return {};
    // Chosen at paint time from inverted_, whereas the size and location pictures were settled for
    // the background in setPage.
    const int warning = inverted_ ? images::kWarningInverted : images::kWarning;
    switch (column) {
    case FileName:
        return row.typeIcon;
    case Size:
        return picture(row.sizeImage);
    case Location:
        return picture(row.locationImage);
    case Modified:
        // An empty variant tells the view that the cell has no picture.
        return row.modifiedIndeterminate ? QVariant(picture(warning)) : QVariant();
    case Created:
        return row.createdIndeterminate ? QVariant(picture(warning)) : QVariant();
    default:
        return {};
    }
}

QVariant FileContentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The base class numbers rows from 1 on every page, so these are not the database lines that
    // lineAt gives.
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        switch (section) {
        case FileName:
            return tr("File name");
        case Digest:
            // The header stays empty until the first setPage, and the MD5 text stands in until
            // then.
            return digestHeader_.isEmpty() ? QStringLiteral("Digest value [MD5]") : digestHeader_;
        case Size:
            return tr("Size [bytes]");
        case FileType:
            return tr("File type");
        case Location:
            return tr("Location");
        case Attributes:
            return tr("Attributes");
        case Modified:
            return tr("Modified");
        case Created:
            return tr("Created");
        default:
            return {};
        }
    }
    if (role == Qt::DecorationRole) {
        QStyle* style = QApplication::style();
        switch (section) {
        case FileName:
            return style->standardIcon(QStyle::SP_FileIcon);
        case Size:
            return picture(40);
        case FileType:
            return style->standardIcon(QStyle::SP_FileDialogDetailedView);
        case Location:
            return style->standardIcon(QStyle::SP_DirIcon);
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
