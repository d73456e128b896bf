/*
 * Restarts the particles on each enable and replaces the pending stop, so an earlier burst's timer
 * cannot cut the new one short.
 */
#include "game/menu/showroom_burst.h"

#include "engine/render/particle_system.h"

namespace rb::game {

void ShowroomBurst::OnEnable() {
    auto* ps = GetComponent<ParticleSystem>();
    if (!ps) return;
    ps->Clear();
    ps->Play();
    CancelInvoke("EndBurst");
    Ref<ParticleSystem> ref(ps);
    Invoke("EndBurst", seconds, [ref] {
        if (ParticleSystem* p = ref.get()) p->Stop();
    });
}

}  // namespace rb::game
