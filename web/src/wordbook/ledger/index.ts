export { WordsPage } from "./WordsPage";
export { WordTable, type WordTableProps } from "./WordTable";
