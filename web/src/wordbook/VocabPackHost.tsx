// Serves the interface store's word-pack requests with the word-pack dialog. Each request is
// served once: the counter is never reset, so the last value served is kept here, beyond the
// life of the page that mounts the host, and a later visit does not open the dialog again.

import { useEffect, useState } from "react";
import { Button } from "../shared/kit";
import { uiStore } from "../shared/ui-store";
import { VocabPackDialog } from "./VocabPackDialog";

let lastServedRequest = 0;

export function VocabPackHost() {
  const request = uiStore((state) => state.vocabPackRequest);
  const [open, setOpen] = useState(false);

  useEffect(() => {
    if (request <= lastServedRequest) return;
    lastServedRequest = request;
    setOpen(true);
  }, [request]);

  return <VocabPackDialog open={open} onClose={() => setOpen(false)} />;
}

/** The entry button: asks for the dialog through the same request the assistant raises. */
export function VocabPackButton() {
  return (
    <Button icon="download" onClick={() => uiStore.getState().requestVocabPack()}>
      一键导入词包
    </Button>
  );
}
