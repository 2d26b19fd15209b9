// libpq, opened at the first call of one of its functions (platform/os/lazy_library.h).
// Compiled with hidden visibility: these definitions never stand in for libpq's own.
#include "platform/os/lazy_library.h"

#include <libpq-fe.h>

namespace {
tarvokin::os::LazyLibrary libpq{TARVOKIN_LIBPQ_SONAME};
} // namespace

extern "C" {

void PQclear(PGresult *res)
{
    TARVOKIN_LAZY(libpq, PQclear)(res);
}

char *PQcmdTuples(PGresult *res)
{
    return TARVOKIN_LAZY(libpq, PQcmdTuples)(res);
}

PGconn *PQconnectdbParams(const char *const *keywords, const char *const *values, int expand_dbname)
{
    return TARVOKIN_LAZY(libpq, PQconnectdbParams)(keywords, values, expand_dbname);
}

char *PQerrorMessage(const PGconn *conn)
{
    return TARVOKIN_LAZY(libpq, PQerrorMessage)(conn);
}

PGresult *PQexec(PGconn *conn, const char *query)
{
    return TARVOKIN_LAZY(libpq, PQexec)(conn, query);
}

PGresult *PQexecParams(PGconn *conn, const char *command, int nParams, const Oid *paramTypes, const char *const *paramValues, const int *paramLengths, const int *paramFormats, int resultFormat)
{
    return TARVOKIN_LAZY(libpq, PQexecParams)(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

PGresult *PQexecPrepared(PGconn *conn, const char *stmtName, int nParams, const char *const *paramValues, const int *paramLengths, const int *paramFormats, int resultFormat)
{
    return TARVOKIN_LAZY(libpq, PQexecPrepared)(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

void PQfinish(PGconn *conn)
{
    TARVOKIN_LAZY(libpq, PQfinish)(conn);
}

char *PQfname(const PGresult *res, int field_num)
{
    return TARVOKIN_LAZY(libpq, PQfname)(res, field_num);
}

Oid PQftype(const PGresult *res, int field_num)
{
    return TARVOKIN_LAZY(libpq, PQftype)(res, field_num);
}

PGresult *PQgetResult(PGconn *conn)
{
    return TARVOKIN_LAZY(libpq, PQgetResult)(conn);
}

int PQgetisnull(const PGresult *res, int tup_num, int field_num)
{
    return TARVOKIN_LAZY(libpq, PQgetisnull)(res, tup_num, field_num);
}

int PQgetlength(const PGresult *res, int tup_num, int field_num)
{
    return TARVOKIN_LAZY(libpq, PQgetlength)(res, tup_num, field_num);
}

char *PQgetvalue(const PGresult *res, int tup_num, int field_num)
{
    return TARVOKIN_LAZY(libpq, PQgetvalue)(res, tup_num, field_num);
}

int PQnfields(const PGresult *res)
{
    return TARVOKIN_LAZY(libpq, PQnfields)(res);
}

int PQntuples(const PGresult *res)
{
    return TARVOKIN_LAZY(libpq, PQntuples)(res);
}

PGresult *PQprepare(PGconn *conn, const char *stmtName, const char *query, int nParams, const Oid *paramTypes)
{
    return TARVOKIN_LAZY(libpq, PQprepare)(conn, stmtName, query, nParams, paramTypes);
}

char *PQresultErrorField(const PGresult *res, int fieldcode)
{
    return TARVOKIN_LAZY(libpq, PQresultErrorField)(res, fieldcode);
}

char *PQresultErrorMessage(const PGresult *res)
{
    return TARVOKIN_LAZY(libpq, PQresultErrorMessage)(res);
}

ExecStatusType PQresultStatus(const PGresult *res)
{
    return TARVOKIN_LAZY(libpq, PQresultStatus)(res);
}

int PQsendQueryParams(PGconn *conn, const char *command, int nParams, const Oid *paramTypes, const char *const *paramValues, const int *paramLengths, const int *paramFormats, int resultFormat)
{
    return TARVOKIN_LAZY(libpq, PQsendQueryParams)(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQsendQueryPrepared(PGconn *conn, const char *stmtName, int nParams, const char *const *paramValues, const int *paramLengths, const int *paramFormats, int resultFormat)
{
    return TARVOKIN_LAZY(libpq, PQsendQueryPrepared)(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

PQnoticeProcessor PQsetNoticeProcessor(PGconn *conn, PQnoticeProcessor proc, void *arg)
{
    return TARVOKIN_LAZY(libpq, PQsetNoticeProcessor)(conn, proc, arg);
}

int PQsetSingleRowMode(PGconn *conn)
{
    return TARVOKIN_LAZY(libpq, PQsetSingleRowMode)(conn);
}

ConnStatusType PQstatus(const PGconn *conn)
{
    return TARVOKIN_LAZY(libpq, PQstatus)(conn);
}

PGTransactionStatusType PQtransactionStatus(const PGconn *conn)
{
    return TARVOKIN_LAZY(libpq, PQtransactionStatus)(conn);
}

} // extern "C"
