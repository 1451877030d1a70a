-- The store of punchrun's analytics events on ClickHouse (tested with 18.16).
--
-- One row per event, exactly the keys of the JSON lines the game sends. The game may send a
-- batch more than once (a lost answer is retried with the same rows in the same order), so the
-- table is a ReplacingMergeTree whose sorting key is the event id: copies of an event collapse
-- into one when parts merge. Until then, read with FINAL (or count(DISTINCT id)) to count each
-- event once; `OPTIMIZE TABLE punchrun.events FINAL` merges right away.
CREATE DATABASE IF NOT EXISTS punchrun;

CREATE TABLE IF NOT EXISTS punchrun.events
(
    id UUID,
    at UInt64,                  -- UTC milliseconds since 1970 of the call
    install String,
    session String,
    version String,
    platform String,
    service String,             -- 'publisher' or 'analytics'
    call String,                -- 'GameStarted', 'GameFinished' or 'DesignEvent'
    level Nullable(String),
    completed Nullable(UInt8),
    score Nullable(Float32),
    properties Nullable(String),
    name Nullable(String),
    value Nullable(Float32),
    day Date MATERIALIZED toDate(intDiv(at, 1000))
)
ENGINE = ReplacingMergeTree()
PARTITION BY toYYYYMM(day)
ORDER BY id;
