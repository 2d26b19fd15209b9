#include "platform/ui/query_table_model.h"

#include "platform/ui/grid_roles.h"

#include <QDate>
#include <QDateTime>

#include <chrono>

namespace tarvokin::ui {
namespace {

QDate toQDate(Date date)
{
    return QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())));
}

QDateTime toQDateTime(DateTime moment)
{
    using namespace std::chrono;
    const auto day = floor<days>(moment);
    const hh_mm_ss<microseconds> time(moment - day);
    return QDateTime(toQDate(year_month_day(day)),
                     QTime(static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                           static_cast<int>(time.seconds().count()),
                           static_cast<int>(time.subseconds().count() / 1000)));
}

} // namespace

QueryTableModel::QueryTableModel(QObject *parent) : QAbstractTableModel(parent) {}

QueryTableModel::~QueryTableModel() = default;

void QueryTableModel::setColumns(std::vector<Column> columns)
{
    columns_ = std::move(columns);
    reset();
}

void QueryTableModel::setQuery(db::Query *query)
{
    subscription_.reset();
    query_ = query;
    if (query_)
        subscription_ = query_->subscribe([this](const db::QueryEvent &event) { onQueryEvent(event); });
    reset();
}

void QueryTableModel::reset()
{
    beginResetModel();
    rows_ = query_ ? query_->recordCount() : 0;
    fieldIndex_.assign(columns_.size(), -1);
    if (query_)
        for (size_t c = 0; c < columns_.size(); ++c)
            fieldIndex_[c] = columns_[c].field.isEmpty() ? -1 : query_->fieldIndex(columns_[c].field.toStdString());
    endResetModel();
    emit queryCurrentRowChanged(query_ ? query_->currentRow() : -1);
}

void QueryTableModel::onQueryEvent(const db::QueryEvent &event)
{
    using Type = db::QueryEvent::Type;
    switch (event.type) {
    case Type::Destroyed:
        subscription_.reset();
        query_ = nullptr;
        reset();
        break;
    case Type::Opened:
    case Type::Closed:
    case Type::Refreshed:
    // Rows come and go in the query before we hear of it, so the views are told by a reset.
    case Type::RowInserted:
    case Type::RowRemoved:
        reset();
        break;
    case Type::RowChanged:
        if (event.row >= 0 && event.row < rows_ && !columns_.empty())
            emit dataChanged(index(event.row, 0), index(event.row, columnCount() - 1));
        break;
    case Type::CurrentRowChanged:
        emit queryCurrentRowChanged(event.row);
        break;
    case Type::StateChanged:
    case Type::Posting:
        break;
    }
}

int QueryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int QueryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int QueryTableModel::fieldOf(int column) const
{
    return column >= 0 && column < static_cast<int>(fieldIndex_.size()) ? fieldIndex_[static_cast<size_t>(column)] : -1;
}

QVariant QueryTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !query_)
        return {};
    if (role == QueryRowRole)
        return index.row();
    if (role == GroupRowRole)
        return false;
    const int field = fieldOf(index.column());
    if (field < 0 || index.row() >= query_->recordCount())
        return {};
    const db::Value &value = query_->valueAt(index.row(), field);
    const bool boolean = query_->field(field).kind == db::FieldKind::Boolean;
    switch (role) {
    case Qt::DisplayRole:
        return boolean ? QVariant() : QVariant(displayText(value));
    case Qt::CheckStateRole:
        if (!boolean)
            return {};
        return value.isNull() ? Qt::PartiallyChecked : value.toBool() ? Qt::Checked : Qt::Unchecked;
    case FilterTextRole:
        if (boolean)
            return value.isNull() ? QString() : value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return displayText(value);
    case ValueRole:
        return typedValue(value);
    case Qt::TextAlignmentRole: {
        const db::FieldKind kind = query_->field(field).kind;
        if (kind == db::FieldKind::Integer || kind == db::FieldKind::Float)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_[static_cast<size_t>(section)].caption;
    return {};
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString QueryTableModel::displayText(const db::Value &value)
{
    if (value.isNull())
        return {};
    switch (*value.kind()) {
    case db::FieldKind::Date:
        return toQDate(value.toDate()).toString(QStringLiteral("dd.MM.yyyy"));
    case db::FieldKind::DateTime:
        return toQDateTime(value.toDateTime()).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case db::FieldKind::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case db::FieldKind::Integer:
        return QString::number(value.toInt());
    case db::FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case db::FieldKind::Bytes:
        return QStringLiteral("(bytes)");
    case db::FieldKind::Text:
    case db::FieldKind::LongText:
        break;
    }
    return QString::fromStdString(value.toString());
}

QVariant QueryTableModel::typedValue(const db::Value &value)
{
    if (value.isNull())
        return {};
    switch (*value.kind()) {
    case db::FieldKind::Date:
        return toQDate(value.toDate());
    case db::FieldKind::DateTime:
        return toQDateTime(value.toDateTime());
    case db::FieldKind::Float:
        return value.toDouble();
    case db::FieldKind::Integer:
        return value.toInt();
    case db::FieldKind::Boolean:
        return value.toBool();
    case db::FieldKind::Bytes:
        return QVariant();
    case db::FieldKind::Text:
    case db::FieldKind::LongText:
        break;
    }
    return QString::fromStdString(value.toString());
}

} // namespace tarvokin::ui
