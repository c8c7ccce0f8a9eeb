export { AssistantPanel } from "./AssistantPanel";
export { AssistantTrigger } from "./AssistantTrigger";
export { connectAssistantSeams, type AssistantSeams, type VocabPackEntry } from "./seams";
