#pragma once

// The functions of the compatibility layer, registered on every connection:
// newid(), getdate(), getuser(id), getdic(id), len(x), charindex(a, b[, n]),
// left_text/right_text(s, n), convert_to(type, x
// [, style]), datediff/dateadd/datepart(part, ...), year/month/day(x), the
// aggregate bit_or(x), and the table-valued functions getmenus(user id),
// rights_of_user(user id), getdics(type code) and getcompanys(kind).

struct sqlite3;

namespace sqlitefn {

struct TCompatState;

// Registers everything on the connection; the state is freed with
// releaseCompatState before the connection closes. Raises ECmError naming
// the function when the engine refuses a registration (nothing is left
// registered state-wise: the caller closes the connection).
TCompatState *installCompatFunctions(sqlite3 *db);
// Tests only: the registration of the function or table-valued function of
// that name fails from now on (nullptr: none fails). The name must stay valid.
void setRegistrationFaultForTesting(const char *name);
void releaseCompatState(TCompatState *state);

} // namespace sqlitefn
