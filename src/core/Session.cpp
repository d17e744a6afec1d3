/*
 * Hands out the single process-wide SessionState, created on first use.
 */
#include "Session.h"

namespace qx {

SessionState &session()
{
    static SessionState s;
    return s;
}

} // namespace qx
