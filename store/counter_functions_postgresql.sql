-- The counter's triggers and their functions. The functions run with the
-- rights of their owner (the administrator's account) and the search_path of
-- their creation (the company's schema, then pg_temp), so that a desk's
-- account needs no right to write the counter and cannot make it lie; none
-- of its own tables can stand in for the counter either. Run under the
-- provisioning transaction's lock, at the first start and again when an
-- earlier store's functions lack those rights or still wait for their slot.
-- A statement adds its rows into a slot no other transaction holds, so that
-- writers never wait on each other's commit: its server process's own slot
-- when that is free, else the next free one; only when all 64 are held, its own.
CREATE OR REPLACE FUNCTION 发票报销_计数增加() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    n bigint := (SELECT count(*) FROM 新增);
    home integer := pg_backend_pid() % 64;
    free integer;
BEGIN
    IF n > 0 THEN
        SELECT 槽 INTO free FROM 发票报销_数量 WHERE 槽 = home FOR UPDATE SKIP LOCKED;
        IF free IS NULL THEN
            SELECT 槽 INTO free FROM 发票报销_数量 ORDER BY (槽 - home + 64) % 64 LIMIT 1 FOR UPDATE SKIP LOCKED;
        END IF;
        UPDATE 发票报销_数量 SET 数量 = 数量 + n WHERE 槽 = coalesce(free, home);
    END IF;
    RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION 发票报销_计数删除() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    n bigint := (SELECT count(*) FROM 删除);
    home integer := pg_backend_pid() % 64;
    free integer;
BEGIN
    IF n > 0 THEN
        SELECT 槽 INTO free FROM 发票报销_数量 WHERE 槽 = home FOR UPDATE SKIP LOCKED;
        IF free IS NULL THEN
            SELECT 槽 INTO free FROM 发票报销_数量 ORDER BY (槽 - home + 64) % 64 LIMIT 1 FOR UPDATE SKIP LOCKED;
        END IF;
        UPDATE 发票报销_数量 SET 数量 = 数量 - n WHERE 槽 = coalesce(free, home);
    END IF;
    RETURN NULL;
END;
$$;
CREATE OR REPLACE FUNCTION 发票报销_计数清空() RETURNS trigger LANGUAGE plpgsql
    SECURITY DEFINER SET search_path FROM CURRENT AS $$
BEGIN
    UPDATE 发票报销_数量 SET 数量 = 0 WHERE 数量 <> 0;
    RETURN NULL;
END;
$$;
DROP TRIGGER IF EXISTS 发票报销_增加 ON 发票报销;
DROP TRIGGER IF EXISTS 发票报销_删除 ON 发票报销;
DROP TRIGGER IF EXISTS 发票报销_清空 ON 发票报销;
CREATE TRIGGER 发票报销_增加 AFTER INSERT ON 发票报销 REFERENCING NEW TABLE AS 新增
    FOR EACH STATEMENT EXECUTE FUNCTION 发票报销_计数增加();
CREATE TRIGGER 发票报销_删除 AFTER DELETE ON 发票报销 REFERENCING OLD TABLE AS 删除
    FOR EACH STATEMENT EXECUTE FUNCTION 发票报销_计数删除();
CREATE TRIGGER 发票报销_清空 AFTER TRUNCATE ON 发票报销 FOR EACH STATEMENT EXECUTE FUNCTION 发票报销_计数清空();
