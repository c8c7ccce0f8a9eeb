export { LearnPage } from "./LearnPage";
export { CardPage } from "./CardPage";
export { WordCard, type WordCardProps } from "./WordCard";
export { StudyScopeModal, type StudyScopeModalProps } from "./StudyScopeModal";
export { ScopeChip, type ScopeChipProps } from "./ScopeChip";
export { markLabels, resultLabels, markLabel, scopeState, stepIndex } from "./reader";
