/*
 * Holds the one shared null model, constructed on first use.
 */
#include "model/model_proxy.h"

namespace CX
{

No_model& No_model::instance()
{
    static No_model none;
    return none;
}

} // namespace CX
