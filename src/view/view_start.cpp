/*
 * Hands the start-up lists two graphic steps: making New_model_Qt the New_model_impl prototype,
 * and registering the view's services.
 */
#include "view/view_start.h"

#include "core/prototype_repository.h"
#include "core/registrations.h"
#include "view/new_model_qt.h"

namespace CX
{

void start_view()
{
    // Static, so the table outlives this call.
    static const Start_step steps[] = {
        {graphic_registrations, Start_place::new_model_strategy, "new-model strategy",
         [] { adopt_prototype<New_model_impl>(new New_model_Qt); }},
        {graphic_registrations, Start_place::view_services, "3-D view services", register_view_services},
    };
    add_start_steps(steps);
}

} // namespace CX
