import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useShallow } from "zustand/react/shallow";
import { backendQueries } from "../core/link";
import type { Message } from "../core/records";
import { listedAgents } from "../core/listedAgents";
import { appStore, useAppStore } from "../core/store";
import { searchLimits, searchResults, storedMessageMatcher } from "./searchResults";
import "./shortcuts.css";

/**
 * Asks the backend for the messages that hold `text` once typing pauses; an
 * answer for a text that has changed since is dropped. The last answer taken
 * stays until a newer one replaces it.
 */
function useBackendMessages(text: string): readonly Message[] {
  const [answer, setAnswer] = useState<readonly Message[]>([]);
  const asking = useRef(0);
  useEffect(() => {
    const serial = ++asking.current;
    if (text.length < searchLimits.backendMinLength) return;
    const timer = setTimeout(() => {
      void backendQueries.searchMessages(text).then((messages) => {
        if (serial === asking.current && Array.isArray(messages)) setAnswer(messages);
      });
    }, searchLimits.backendPauseMs);
    return () => clearTimeout(timer);
  }, [text]);
  // Closing the palette drops whatever is still on its way.
  useEffect(
    () => () => {
      asking.current += 1;
    },
    [],
  );
  return answer;
}

const noMessages: readonly Message[] = [];

/** One field that finds floors, agents, tasks, chat messages and a few actions. */
export function SearchPalette() {
  const [text, setText] = useState("");
  const [selected, setSelected] = useState(0);
  const trimmed = text.trim();
  const answer = useBackendMessages(trimmed);
  const searching = trimmed !== "";
  const [matchStored] = useState(storedMessageMatcher);
  // What the results are made of, and nothing more: agents changing state, or
  // chat lines that do not hold the text, leave the list, and the palette, alone.
  const input = useAppStore(
    useShallow((s) => ({
      floors: s.floors,
      agents: listedAgents(s.agents),
      tasks: s.tasks,
      messages: searching ? matchStored(trimmed, s.messages) : noMessages,
      // A renamed role changes what matches.
      roles: s.roles,
      selectedFloorId: s.selectedFloorId,
    })),
  );
  const results = useMemo(() => searchResults(text, input, answer, appStore.getState()), [text, input, answer]);
  // The selection is a position: a list that shrinks brings it back to its last
  // result for good, so rows that arrive later do not move the highlight.
  const lastIndex = Math.max(0, results.length - 1);
  if (selected > lastIndex) setSelected(lastIndex);
  const at = Math.min(selected, lastIndex);
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    list.current?.children[at]?.scrollIntoView?.({ block: "nearest" });
  }, [at]);

  const onKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      setSelected(Math.min(at + 1, lastIndex));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setSelected(Math.max(at - 1, 0));
    } else if (event.key === "Enter") {
      event.preventDefault();
      results[at]?.run();
    }
  };

  return (
    <div className="dialog-body search-palette">
      <input
        className="search-field"
        type="text"
        autoFocus
        aria-label="Buscar"
        placeholder="Busca agentes, pisos, tareas, mensajes o acciones…"
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          setSelected(0);
        }}
        onKeyDown={onKey}
      />
      {results.length === 0 ? (
        <p className="search-empty">Nada con «{text}».</p>
      ) : (
        <div className="search-results" role="listbox" aria-label="Resultados" ref={list}>
          {results.map((result, index) => (
            <button
              key={result.id}
              type="button"
              role="option"
              aria-selected={index === at}
              tabIndex={-1}
              className="search-result"
              onMouseEnter={() => setSelected(index)}
              onClick={() => result.run()}
            >
              <span className="search-tag">{result.kind}</span>
              <span className="search-title">{result.title}</span>
              {result.detail && <span className="search-detail">{result.detail}</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
