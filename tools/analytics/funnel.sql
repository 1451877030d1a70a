-- Per level: the installs that started it and that won it, the attempts (starts) per win, and
-- the median play time from a level's start to its end in seconds. FINAL counts each event once
-- even before ClickHouse has merged away the copies of a retried batch.
SELECT
    level,
    installs_started,
    installs_won,
    attempts_per_win,
    median_play_seconds
FROM
(
    SELECT
        ifNull(level, '') AS level,
        uniqExactIf(install, call = 'GameStarted') AS installs_started,
        uniqExactIf(install, call = 'GameFinished' AND completed = 1) AS installs_won,
        round(countIf(call = 'GameStarted') / greatest(countIf(call = 'GameFinished' AND completed = 1), 1), 2)
            AS attempts_per_win
    FROM punchrun.events FINAL
    WHERE service = 'publisher'
    GROUP BY level
)
ANY LEFT JOIN
(
    -- In a session a level's starts and ends alternate; an attempt cut short by quitting the
    -- game has a start and no end, and only the last one can be, so the first starts pair with
    -- the ends in order.
    SELECT level, round(median(play_ms) / 1000, 1) AS median_play_seconds
    FROM
    (
        SELECT
            level,
            arrayJoin(arrayMap((s, e) -> toInt64(e) - toInt64(s), arraySlice(starts, 1, length(ends)),
                               arraySlice(ends, 1, length(starts)))) AS play_ms
        FROM
        (
            SELECT
                ifNull(level, '') AS level,
                arraySort(groupArrayIf(at, call = 'GameStarted')) AS starts,
                arraySort(groupArrayIf(at, call = 'GameFinished')) AS ends
            FROM punchrun.events FINAL
            WHERE service = 'publisher'
            GROUP BY session, level
        )
    )
    GROUP BY level
) USING level
ORDER BY toUInt32OrZero(level), level
FORMAT PrettyCompactNoEscapes;
