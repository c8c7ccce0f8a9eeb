/*
 * Connects the assistant's commands to the ai functions. Each handler reads its named arguments
 * from call.args and answers the rejection as soon as any read has failed, before it starts any
 * work. The two network commands then move their request, channel and resolver into a job on the
 * host's blocking pool, and that job resolves with the ai function's answer. The other four
 * handlers answer directly.
 */
#include "ai/ai_handlers.h"

#include <utility>

#include "ai/ai_requests.h"
#include "ai/chat_commands.h"
#include "ai/key_commands.h"
#include "lib/shared.h"
#include "platform/credential_store.h"
#include "platform/http_client.h"

namespace quillpad::handlers {

namespace {

// Binds a CancelledRequests to the shared set's own lock and ids, so the stream and the cancel
// command test and change the same set.
ai::CancelledRequests cancelled_requests() {
  AiCancelSet& set = ai_cancel_set();
  return {set.mutex, set.ids};
}

}  // namespace

void ai_chat_stream(CommandCall& call, Resolver resolve) {
  auto request = call.args.record<ai::ChatRequest>("request", ai::read_chat_request);
  auto events = call.args.channel("onEvent", call.host);
  if (!call.args.ok()) return resolve(call.args.rejection());
  // The lambda owns the request and the channel, so it can outlive this call; resolve runs on the
  // pool thread once the whole reply has been sent as events.
  call.host.spawn_blocking([request = std::move(request), events = std::move(events),
                            resolve = std::move(resolve)] {
    resolve(ai::ai_chat_stream(request, *events, cancelled_requests(), platform::curl_transport()));
  });
}

void ai_list_models(CommandCall& call, Resolver resolve) {
  auto request = call.args.record<ai::ModelsRequest>("request", ai::read_models_request);
  if (!call.args.ok()) return resolve(call.args.rejection());
  call.host.spawn_blocking([request = std::move(request), resolve = std::move(resolve)] {
    resolve(ai::ai_list_models(request, platform::curl_transport()));
  });
}

Answer ai_chat_cancel(CommandCall& call) {
  auto request_id = call.args.text("requestId");
  if (!call.args.ok()) return call.args.rejection();
  return ai::ai_chat_cancel(cancelled_requests(), request_id);
}

Answer ai_key_save(CommandCall& call) {
  auto key = call.args.text("key");
  if (!call.args.ok()) return call.args.rejection();
  // All three key commands use the same secret-service store, so a saved key is what load answers
  // and what clear removes.
  return ai::ai_key_save(platform::secret_service_store(), key);
}

Answer ai_key_load(CommandCall&) { return ai::ai_key_load(platform::secret_service_store()); }

Answer ai_key_clear(CommandCall&) { return ai::ai_key_clear(platform::secret_service_store()); }

}  // namespace quillpad::handlers
