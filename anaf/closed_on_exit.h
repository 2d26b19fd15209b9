#pragma once

#include "platform/db/query.h"

// Closes a query on every way out of a scope, an exception included; a pending edit goes with it.
class ClosedOnExit {
public:
    explicit ClosedOnExit(tarvokin::db::Query &query) : query_(query) {}
    ~ClosedOnExit() { query_.close(); }
    ClosedOnExit(const ClosedOnExit &) = delete;
    ClosedOnExit &operator=(const ClosedOnExit &) = delete;

private:
    tarvokin::db::Query &query_;
};
