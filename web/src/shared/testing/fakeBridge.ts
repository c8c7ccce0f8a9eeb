// A stand-in for the desktop shell's bridge object, shared by the page tests. Calls cross it as
// JSON text, as they do in the desktop window, so undefined keys vanish and records are copied.
// The storage commands are answered by a browser store over memory; any command can be given a
// handler of its own, and a handler that throws a text rejects the call with that text, as the
// native side does.

import type { CommandName, HostBridge, HostChannel, HostChannelConstructor } from "../bridge";
import { WebGateway } from "../gateway/webGateway";
import { memoryGateway } from "./memoryGateway";
import { storeCommands, type CommandArgs, type StoreCall } from "./storeCommands";

export type { CommandArgs } from "./storeCommands";
export type CommandHandler = (args: CommandArgs) => unknown;

export interface BridgeCall {
  command: string;
  args: CommandArgs;
}

export interface FakeChannel extends HostChannel {
  readonly id: number;
  readonly onMessage: (message: unknown) => void;
}

const channelMarker = "__fakeChannel";

type Handlers = Partial<Record<CommandName, CommandHandler>>;

function storageHandlers(
  store: WebGateway,
  paths: { home: string; db: string; backups: string },
): Handlers {
  const commands = storeCommands(store);
  // The native side answers import counts without `issues` and the count of deleted words.
  const withoutIssues = (call: StoreCall) => async (a: CommandArgs) => {
    const { issues: _issues, ...counts } = (await call(a)) as { issues: unknown };
    return counts;
  };
  return {
    ...commands,
    delete_words: async (a) => {
      const before = (await store.listWords()).length;
      await commands.delete_words(a);
      return before - (await store.listWords()).length;
    },
    import_words: withoutIssues(commands.import_words),
    seed_import: withoutIssues(commands.seed_import),
    restore_seed: withoutIssues(commands.restore_seed),
    export_json_file: (a) => `${paths.home}/${a.defaultName as string}`,
    get_backup_dir: () => paths.backups,
    get_database_path: () => paths.db,
    tts_list_voices: () => [],
    tts_speak: () => null,
    tts_stop: () => null,
  };
}

export class FakeBridge implements HostBridge {
  /** Every call in the order made, with its arguments as the native side would read them. */
  readonly calls: BridgeCall[] = [];
  readonly channels: FakeChannel[] = [];
  /** The browser store over memory that answers the storage commands. */
  readonly store: WebGateway = memoryGateway();
  readonly homeDir = "/home/learner";
  readonly databasePath = "/home/learner/.local/share/com.quillpad.app/quillpad.sqlite3";
  readonly backupDir = "/home/learner/.local/share/com.quillpad.app/backups";
  readonly Channel: HostChannelConstructor;
  private readonly handlers: Handlers;

  constructor() {
    this.handlers = storageHandlers(this.store, {
      home: this.homeDir,
      db: this.databasePath,
      backups: this.backupDir,
    });
    const channels = this.channels;
    this.Channel = class implements FakeChannel {
      readonly id = channels.length + 1;
      constructor(readonly onMessage: (message: unknown) => void) {
        channels.push(this);
      }
      toJSON() {
        return { [channelMarker]: this.id };
      }
    };
  }

  /** Answers `command` with `handler` from now on, in place of the default. */
  on(command: CommandName, handler: CommandHandler): this {
    this.handlers[command] = handler;
    return this;
  }

  /** Rejects every later call of `command` with `text`. */
  rejectWith(command: CommandName, text: string): this {
    return this.on(command, () => {
      throw text;
    });
  }

  /** The calls of one command, oldest first. */
  callsOf(command: CommandName): CommandArgs[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  async invoke(command: string, args: object): Promise<unknown> {
    const wire = JSON.parse(JSON.stringify(args)) as CommandArgs;
    this.calls.push({ command, args: wire });
    const handler = this.handlers[command as CommandName];
    if (!handler) throw `Command ${command} not found`;
    const withChannels = Object.fromEntries(
      Object.entries(wire).map(([key, value]) => [key, this.resolveChannel(value)]),
    );
    try {
      const answer = await handler(withChannels);
      return answer === undefined ? null : JSON.parse(JSON.stringify(answer));
    } catch (failure) {
      // The native side rejects with plain texts.
      throw failure instanceof Error ? failure.message : failure;
    }
  }

  private resolveChannel(value: unknown): unknown {
    if (typeof value !== "object" || value === null || !(channelMarker in value)) return value;
    const id = (value as Record<string, unknown>)[channelMarker];
    return this.channels.find((channel) => channel.id === id) ?? value;
  }
}

/** Places a fake bridge on the window, as the desktop shell would before the page loads. */
export function installFakeBridge(bridge: FakeBridge = new FakeBridge()): FakeBridge {
  window.__QUILLPAD__ = bridge;
  return bridge;
}

export function removeFakeBridge(): void {
  delete window.__QUILLPAD__;
}
