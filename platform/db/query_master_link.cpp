// A detail query's link to its master: the master's key values as parameters, and the re-run
// when the master opens, closes, moves or changes its current row's key.
#include "platform/db/query.h"

namespace tarvokin::db {

void Query::setMaster(Query& master, std::vector<std::string> masterFields,
                      std::vector<std::string> detailFields)
{
    if (&master == this)
        fail("a query cannot be its own master");
    if (!detailFields.empty() && detailFields.size() != masterFields.size())
        fail("master and detail field lists differ in length");
    clearMaster();
    master_ = &master;
    masterFields_ = std::move(masterFields);
    detailFields_ = std::move(detailFields);
    masterSubscription_ = master.subscribe([this](const QueryEvent& event) { onMasterEvent(event); });
    rerunForMaster();
}

void Query::clearMaster()
{
    masterSubscription_.reset();
    master_ = nullptr;
    masterFields_.clear();
    detailFields_.clear();
    lastMasterValues_.clear();
}

std::vector<Value> Query::masterKeyValues() const
{
    std::vector<Value> values;
    const bool onRow = master_ && master_->isOpen() && master_->currentRow() >= 0;
    for (const std::string& field : masterFields_)
        values.push_back(onRow ? master_->value(field) : Value());
    return values;
}

void Query::bindMasterValues()
{
    std::vector<Value> values = masterKeyValues();
    for (size_t i = 0; i < masterFields_.size(); ++i) {
        Parameter& parameter = param(masterFields_[i]);
        parameter.setValue(values[i]);
        if (values[i].isNull()) {
            int index = master_->isOpen() ? master_->fieldIndex(masterFields_[i]) : -1;
            if (index >= 0)
                parameter.setKind(master_->field(index).kind);
        }
    }
    lastMasterValues_ = std::move(values);
}

void Query::rerunForMaster()
{
    if (!isOpen())
        return;
    if (isEditing() && pendingOnMasterChange_ == PendingOnMasterChange::Post) {
        try {
            post();
        } catch (...) {
            behindMaster_ = true;
            throw;
        }
    }
    const bool wasEditing = isEditing();
    takeRows(fetch());
    notify(QueryEvent::Type::Refreshed);
    if (wasEditing)
        notify(QueryEvent::Type::StateChanged);
}

void Query::catchUpWithMaster()
{
    if (!behindMaster_ || isEditing())
        return;
    behindMaster_ = false;
    rerunForMaster();
}

void Query::onMasterEvent(const QueryEvent& event)
{
    switch (event.type) {
    case QueryEvent::Type::Destroyed:
        master_ = nullptr;
        masterSubscription_.reset();
        break;
    case QueryEvent::Type::Opened:
    case QueryEvent::Type::Closed:
    case QueryEvent::Type::Refreshed:
    case QueryEvent::Type::CurrentRowChanged:
        rerunForMaster();
        break;
    case QueryEvent::Type::RowChanged:
    case QueryEvent::Type::StateChanged:
        // A post may have changed the key of the master's current row; typing does not count.
        if (isOpen() && master_->state() == State::Browse && masterKeyValues() != lastMasterValues_)
            rerunForMaster();
        break;
    default:
        break;
    }
}

} // namespace tarvokin::db
